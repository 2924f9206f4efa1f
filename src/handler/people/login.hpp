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
TESSARO_RECORD(LoginRequest, (username, password, branch))

// The employee number and the names of the branch signed in for; texts as the database gives them.
struct LoginResponse {
    std::optional<std::string> employee_number;
    std::optional<std::string> name;
    std::optional<std::string> first_name;
    std::optional<std::string> last_name;
};
TESSARO_RECORD(LoginResponse, (employee_number, name, first_name, last_name))

// POST /login: checks login name and password of an employee and the employee's assignment to the
// branch. 401 "Benutzer nicht gefunden" (unknown name, no number, wrong password) or
// 401 "Filiale ist nicht korrekt".
[[nodiscard]] Result<LoginResponse> login(const LoginRequest& request);

}  // namespace tessaro::handler
