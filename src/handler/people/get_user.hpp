#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UserResponse {
    std::optional<std::string> first_name;
    std::optional<std::string> last_name;
};
TESSARO_RECORD_DOC(UserResponse, "First and last name of an employee (`Mitarbeiter`); null for NULL.",
                   (first_name, "First name: `Mitarbeiter.VORNAME`."),
                   (last_name, "Last name: `Mitarbeiter.NACHNAME`."))

// POST /get_user: first and last name of the employee whose number is the body text.
// No such employee (also a body that is no number): 200 with "Benutzer nicht gefunden".
[[nodiscard]] Result<UserResponse> get_user(std::string_view body);

}  // namespace tessaro::handler
