/*
 * Turns the body text into a process number, refuses it before any SQL if that fails, and reads
 * the process through process_query, which get_processes uses too.
 */
#include "handler/processes/get_process.hpp"

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<GetProcessResponse> get_process(std::string_view body) {
    auto process_nr = sql::to_number(body);
    if (!process_nr) return bad_request("Ungültige Vorgangsnummer");

    ASSIGN_OR_RETURN(auto rows, sql::run(process_query(sql::Where().number("v.VorgangNr", *process_nr))));
    if (rows.empty()) return not_found("Kein Vorgang gefunden");
    return sql::row_to<GetProcessResponse>(rows.front());
}

}  // namespace tessaro::handler
