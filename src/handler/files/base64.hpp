// Base64 with the standard alphabet of RFC 4648 ('+' and '/'), '=' padding, no line breaks.
// Decoding is strict: the length is a multiple of four, padding is present and only at the end,
// and the bits that the last symbol carries beyond the data are zero (one text per content).
#pragma once
#include <string>
#include <string_view>

#include "error.hpp"

namespace tessaro::handler::files {

std::string base64_encode(std::string_view bytes);

// The bytes, or the reason the text is not canonical base64 (status 500), e.g.
// "Invalid symbol 32, offset 4." or "Invalid input length".
[[nodiscard]] Result<std::string> base64_decode(std::string_view text);

}  // namespace tessaro::handler::files
