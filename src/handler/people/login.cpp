#include "handler/people/login.hpp"

#include <string>
#include <string_view>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<LoginResponse> login(const LoginRequest& request) {
    ASSIGN_OR_RETURN(auto employees,
                     sql::run({"SELECT MitarbeiterNr, PASSWORT FROM Mitarbeiter WHERE NAME = ?", {request.username}}));

    // Only the first row counts. Unknown name, no number and wrong password answer alike; a stored
    // password that is NULL never matches.
    const auto nobody = [] { return unauthorized("Benutzer nicht gefunden"); };
    if (employees.empty()) return nobody();
    const sql::Row& employee = employees.front();
    if (!employee[0] || !employee[1] || *employee[1] != request.password) return nobody();

    // The employee number goes into the text only as the number read back from its column.
    ASSIGN_OR_RETURN(auto employee_nr, sql::to_number(std::string_view(*employee[0])));
    ASSIGN_OR_RETURN(auto branches, sql::run(sql::Where()
                                                 .condition("f.FilialeNr = z.FilialeNr")
                                                 .number("z.MitarbeiterNr", employee_nr)
                                                 .number("f.FilialeNr", request.branch)
                                                 .statement("SELECT z.MitarbeiterNr, f.KURZNAME, f.NAME1, f.NAME2, "
                                                            "f.FilialeNr FROM ZMITFIL z, Filiale f WHERE ")));
    if (branches.empty()) return unauthorized("Filiale ist nicht korrekt");
    // The branch number is read to match on, not answered.
    return sql::row_to<LoginResponse>(branches.front(), sql::extra_columns_allowed);
}

}  // namespace tessaro::handler
