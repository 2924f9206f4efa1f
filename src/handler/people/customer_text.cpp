/*
 * Answers the free text of one customer, whose number is taken from the request body.
 */
#include "handler/people/customer_sub_records.hpp"

#include <string>
#include <utility>

namespace tessaro::handler {
namespace {

constexpr std::string_view text_statement = "SELECT k.ZUTEXT FROM Kunden k WHERE k.KundenNr = {customer_nr}";

}  // namespace

Result<std::string> customer_text(std::string_view body) {
    ASSIGN_OR_RETURN(const std::uint32_t customer_nr, customer_number_of(body));
    ASSIGN_OR_RETURN(auto rows, sql::run(for_customer(text_statement, customer_nr)));
    if (rows.empty()) return bad_request("Kunde nicht gefunden");
    const sql::Row& row = rows.front();
    // NULL becomes an empty text; the check also makes the dereference below valid.
    if (row.empty() || !row.front()) return std::string();
    // Moved through rows, since row is const and would force a copy.
    return std::move(*rows.front().front());
}

}  // namespace tessaro::handler
