#include "handler/people/get_prescriber.hpp"

#include <string>
#include <string_view>

#include "sql/sql.hpp"

namespace tessaro::handler {
namespace {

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
    std::vector<std::string> conditions;
    sql::Statement statement{std::string(prescribers)};
    if (request.prescriber_nr)
        conditions.push_back("[verordner].[VerordnerNr] = " + std::to_string(*request.prescriber_nr));
    // The IK number column holds text: the parsed number is compared as a quoted text.
    if (request.ik_nr) conditions.push_back("[verordner].[IKNr] = '" + std::to_string(*request.ik_nr) + "'");
    if (request.va_nr) {
        conditions.push_back("[verordner].[VA_NR] = ?");
        statement.params.push_back(*request.va_nr);
    }
    if (conditions.empty()) return internal("Die Suche muss eingeschränkt werden");

    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (i > 0) statement.text += " AND ";
        statement.text += conditions[i];
    }
    ASSIGN_OR_RETURN(auto rows, sql::run(statement));
    return sql::rows_to<GetPrescriberObject>(rows);
}

}  // namespace tessaro::handler
