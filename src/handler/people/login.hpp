#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct LoginRequest {
    std::string username;
    std::string password;
    std::uint32_t branch;
};
TESSARO_RECORD_DOC(
    LoginRequest, "An employee signing in for a branch.",
    (username, "Login name of the employee, compared with `Mitarbeiter.NAME` (the first row of that name counts)."),
    (password, "Password of the employee, compared character for character with `Mitarbeiter.PASSWORT`."),
    (branch,
     "Number of the branch the employee signs in for: `Filiale.FilialeNr`; the employee must be assigned "
     "to it (`ZMITFIL`)."))

// The employee number and the names of the branch signed in for; texts as the database gives them.
struct LoginResponse {
    std::optional<std::string> employee_number;
    std::optional<std::string> name;
    std::optional<std::string> first_name;
    std::optional<std::string> last_name;
};
TESSARO_RECORD_DOC(
    LoginResponse,
    "The employee who signed in and the names of the branch; every member the column's text, null for NULL.",
    (employee_number,
     "Number of the employee (`ZMITFIL.MitarbeiterNr`), as text: the number other routes take "
     "as the acting or logged-in employee."),
    (name, "Short name of the branch: `Filiale.KURZNAME`."),
    (first_name, "First name line of the branch: `Filiale.NAME1`."),
    (last_name, "Second name line of the branch: `Filiale.NAME2`."))

// POST /login: checks login name and password of an employee and the employee's assignment to the
// branch. 401 "Benutzer nicht gefunden" (unknown name, no number, wrong password) or
// 401 "Filiale ist nicht korrekt".
[[nodiscard]] Result<LoginResponse> login(const LoginRequest& request);

}  // namespace tessaro::handler
