#include "handler/processes/get_process.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<GetProcessResponse> get_process(std::string_view body) {
    auto process_nr = sql::to_number(body);
    if (!process_nr) return fail("Ungültige Vorgangsnummer", 400);

    auto rows = sql::run(process_query({"v.VorgangNr = " + std::to_string(*process_nr)}));
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (rows->empty()) return fail("Kein Vorgang gefunden", 404);
    return sql::row_to<GetProcessResponse>(rows->front());
}

}  // namespace tessaro::handler
