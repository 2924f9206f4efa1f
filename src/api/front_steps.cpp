#include "api/front_steps.hpp"

#include <cstdint>
#include <cstring>

#include "utf8.hpp"

namespace tessaro::api {

http::Response plain_text(unsigned status, std::string text) {
    return http::Response{status, std::move(text), http::text_plain, {}};
}

namespace {

// Visible ASCII, blank and tab, as header values may hold: eight bytes at a time, each of them in
// 0x20..0x7E, then the rest (and a word with anything else) byte by byte.
bool visible_text(std::string_view value) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= value.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, value.data() + i, 8);
        // A byte below 0x20 borrows in word - 0x20..; one above 0x7E carries into its high bit in
        // word + 0x01..; either sets the high bit of its lane (or the byte itself has it).
        if (((word - 0x20 * ones) | (word + ones) | word) & highs) break;
    }
    for (; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if ((c < 0x20 && c != '\t') || c >= 0x7F) return false;
    }
    return true;
}

}  // namespace

std::variant<std::string_view, http::Response> bearer_token(const std::optional<std::string_view>& header) {
    if (!header) return plain_text(400, "`Authorization` header is missing");
    if (!visible_text(*header)) return plain_text(400, "`Authorization` header contains invalid characters");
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

// Word by word, every byte compared whatever the first difference (no early end): the time taken
// tells nothing of how much of a wrong token was right.
bool token_matches(std::string_view presented, std::string_view expected) {
    if (presented.size() != expected.size()) return false;
    std::uint64_t difference = 0;
    std::size_t i = 0;
    for (; i + 8 <= expected.size(); i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, presented.data() + i, 8);
        std::memcpy(&b, expected.data() + i, 8);
        difference |= a ^ b;
    }
    for (; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(presented[i]) ^ static_cast<unsigned char>(expected[i]);
    return difference == 0;
}

}  // namespace tessaro::api
