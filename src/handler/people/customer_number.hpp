// The customer number that the customer read routes take as their plain-text body.
#pragma once
#include <cstdint>
#include <string_view>

#include "error.hpp"

namespace tessaro::handler {

// Decimal digits with an optional leading "+", nothing else, at most 4294967295; otherwise
// 400 "Ungültige Kundennummer " followed by the body as received.
[[nodiscard]] Result<std::uint32_t> customer_number_of(std::string_view body);

}  // namespace tessaro::handler
