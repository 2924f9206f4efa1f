#include "handler/people/get_user.hpp"

#include <cstdint>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<UserResponse> get_user(std::string_view body) {
    const auto not_found = [] { return fail("Benutzer nicht gefunden", 200); };
    // The employee number column is numeric: a body that spells no number matches no employee.
    auto employee_nr = sql::to_number(body);
    if (!employee_nr) return not_found();

    auto rows = sql::run({"SELECT VORNAME, NACHNAME FROM Mitarbeiter WHERE MitarbeiterNr = ?",
                          {static_cast<std::int64_t>(*employee_nr)}});
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (rows->empty()) return not_found();
    return sql::row_to<UserResponse>(rows->front());
}

}  // namespace tessaro::handler
