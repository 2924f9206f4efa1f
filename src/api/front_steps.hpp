// The checks every request passes before its handler: bearer token, body text, token comparison.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "http/message.hpp"

namespace tessaro::api {

// The bearer token of an Authorization header value (a view into it), or the 400 plain-text answer.
std::variant<std::string_view, http::Response> bearer_token(const std::optional<std::string_view>& header);
inline std::variant<std::string_view, http::Response> bearer_token(const std::optional<std::string>& header) {
    return bearer_token(header ? std::optional<std::string_view>(*header) : std::nullopt);
}

// The 413/400 plain-text answer for a body that was not read whole or is not UTF-8, if any.
std::optional<http::Response> body_failure(const http::Request& request);

// Byte-for-byte comparison in constant time (for equal lengths).
bool token_matches(std::string_view presented, std::string_view expected);

// A 4xx answer with a plain-text body.
http::Response plain_text(unsigned status, std::string text);

}  // namespace tessaro::api
