#include "handler/people/login.hpp"

#include <string>
#include <string_view>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<LoginResponse> login(const LoginRequest& request) {
    auto employees = sql::run({"SELECT MitarbeiterNr, PASSWORT FROM Mitarbeiter WHERE NAME = ?", {request.username}});
    if (!employees) return std::unexpected(std::move(employees.error()));

    // Only the first row counts. Unknown name, no number and wrong password answer alike; a stored
    // password that is NULL never matches.
    const auto not_found = [] { return fail("Benutzer nicht gefunden", 401); };
    if (employees->empty()) return not_found();
    const sql::Row& employee = employees->front();
    if (!employee[0] || !employee[1] || *employee[1] != request.password) return not_found();

    // The employee number goes into the text only as the number read back from its column.
    auto employee_nr = sql::to_number(std::string_view(*employee[0]));
    if (!employee_nr) return std::unexpected(std::move(employee_nr.error()));
    auto branches = sql::run(
        sql::Statement{"SELECT z.MitarbeiterNr, f.KURZNAME, f.NAME1, f.NAME2, f.FilialeNr FROM ZMITFIL z, Filiale f "
                       "WHERE f.FilialeNr = z.FilialeNr AND z.MitarbeiterNr = " +
                       std::to_string(*employee_nr) + " AND f.FilialeNr = " + std::to_string(request.branch)});
    if (!branches) return std::unexpected(std::move(branches.error()));
    if (branches->empty()) return fail("Filiale ist nicht korrekt", 401);
    // The branch number is read to match on, not answered.
    return sql::row_to<LoginResponse>(branches->front(), sql::extra_columns_allowed);
}

}  // namespace tessaro::handler
