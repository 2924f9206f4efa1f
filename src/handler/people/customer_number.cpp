#include "handler/people/customer_number.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::uint32_t> customer_number_of(std::string_view body) {
    auto number = sql::to_number(body);
    if (!number) return bad_request("Ungültige Kundennummer " + std::string(body));
    return *number;
}

}  // namespace tessaro::handler
