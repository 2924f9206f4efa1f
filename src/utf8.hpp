// UTF-8 validation with the error description clients and admins see.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// Nothing when `bytes` is valid UTF-8, else the reason, e.g.
// "invalid utf-8 sequence of 1 bytes from index 3" or "incomplete utf-8 byte sequence from index 7".
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace tessaro
