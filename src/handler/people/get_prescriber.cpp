/*
 * Searches prescribers by up to three criteria. Each one present adds a condition to a single
 * Where, which then completes the fixed SELECT, and the rows found are mapped to
 * GetPrescriberObject.
 */
#include "handler/people/get_prescriber.hpp"

#include <string>
#include <string_view>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {
namespace {

// Ends in an open WHERE, so it is valid SQL only with at least one condition behind it. The column
// order is that of the members of GetPrescriberObject; change both together.
constexpr std::string_view prescribers =
    "Select\n"
    "             [verordner].[VerordnerNr],\n"
    "             [verordner].[KURZNAME],\n"
    "             [verordner].[ANREDE],\n"
    "             [verordner].[NAME1],\n"
    "             [verordner].[NAME2],\n"
    "             [verordner].[NAME3],\n"
    "             [verordner].[NAME4],\n"
    "             [verordner].[EMAIL],\n"
    "             [verordner].[STRASSE],\n"
    "             [verordner].[PLZ],\n"
    "             [verordner].[ORT],\n"
    "             [verordner].[TELEFON1],\n"
    "             [verordner].[TELEFON2],\n"
    "             [verordner].[TELEFAX],\n"
    "             [verordner].[BetriebsStNr],\n"
    "             [verordner].[IKNr],\n"
    "             [verordner].[VA_NR]\n"
    "        From\n"
    "             [verordner] WHERE ";

}  // namespace

Result<std::vector<GetPrescriberObject>> get_prescriber(const GetPrescriberRequest& request) {
    sql::Where where;
    if (request.prescriber_nr) where.number("[verordner].[VerordnerNr]", *request.prescriber_nr);
    // The IK number column holds text: the parsed number is compared as a quoted text.
    if (request.ik_nr) where.quoted("[verordner].[IKNr]", sql::decimal(*request.ik_nr));
    if (request.va_nr) where.bound("[verordner].[VA_NR]", *request.va_nr);
    // Stops before the database is asked: without a condition the statement would end at WHERE.
    // get_customer needs no such check, as its joins are always there.
    if (where.empty()) return internal("Die Suche muss eingeschränkt werden");
    ASSIGN_OR_RETURN(auto rows, sql::run(where.statement(prescribers)));
    return sql::rows_to<GetPrescriberObject>(rows);
}

}  // namespace tessaro::handler
