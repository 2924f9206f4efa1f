#include "api/front_steps.hpp"

#include <openssl/crypto.h>

#include "utf8.hpp"

namespace tessaro::api {

http::Response plain_text(unsigned status, std::string text) {
    return http::Response{status, std::move(text), http::text_plain, {}};
}

std::variant<std::string_view, http::Response> bearer_token(const std::optional<std::string>& header) {
    if (!header) return plain_text(400, "`Authorization` header is missing");
    for (unsigned char c : *header) {
        // Visible ASCII, blank and tab, as header values may hold.
        if ((c < 0x20 && c != '\t') || c >= 0x7F)
            return plain_text(400, "`Authorization` header contains invalid characters");
    }
    std::string_view value = *header;
    auto blank = value.find(' ');
    if (blank == std::string_view::npos) {
        if (value == "Bearer") return std::string_view();
    } else if (value.substr(0, blank) == "Bearer") {
        return value.substr(blank + 1);
    }
    return plain_text(400, "`Authorization` header must be a bearer token");
}

std::optional<http::Response> body_failure(const http::Request& request) {
    switch (request.body_state) {
        case http::BodyState::too_large:
            return plain_text(413, "Failed to buffer the request body: length limit exceeded");
        case http::BodyState::failed:
            return plain_text(400, "Failed to buffer the request body: " + request.body_error);
        case http::BodyState::complete:
            if (auto reason = utf8_error(request.body))
                return plain_text(400, "Request body didn't contain valid UTF-8: " + *reason);
            return std::nullopt;
        case http::BodyState::skipped:
        case http::BodyState::refused:  // answered by the router
            break;
    }
    return std::nullopt;
}

bool token_matches(std::string_view presented, std::string_view expected) {
    return presented.size() == expected.size() &&
           CRYPTO_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

}  // namespace tessaro::api
