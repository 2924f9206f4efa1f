#include "handler/people/get_user.hpp"

#include <cstdint>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<UserResponse> get_user(std::string_view body) {
    const auto nobody = [] { return refusal("Benutzer nicht gefunden"); };
    // The employee number column is numeric: a body that spells no number matches no employee.
    auto employee_nr = sql::to_number(body);
    if (!employee_nr) return nobody();

    ASSIGN_OR_RETURN(auto rows, sql::run({"SELECT VORNAME, NACHNAME FROM Mitarbeiter WHERE MitarbeiterNr = ?",
                                          {static_cast<std::int64_t>(*employee_nr)}}));
    if (rows.empty()) return nobody();
    return sql::row_to<UserResponse>(rows.front());
}

}  // namespace tessaro::handler
