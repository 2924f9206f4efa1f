// The bearer token's checks word by word: a byte outside visible ASCII (blank and tab allowed) at
// any place of a value of any length is found; the comparison finds a difference at any place.
#include <gtest/gtest.h>

#include <string>

#include "api/front_steps.hpp"

namespace tessaro::api {
namespace {

bool refused_as_invalid(const std::string& value) {
    const std::optional<std::string> header = value;
    auto token = bearer_token(header);
    const auto* answer = std::get_if<http::Response>(&token);
    return answer && answer->body == "`Authorization` header contains invalid characters";
}

TEST(BearerToken, EveryByteOutsideVisibleTextIsFoundWherever) {
    std::string visible;
    for (int c = 0x20; c <= 0x7E; ++c) visible.push_back(static_cast<char>(c));
    const std::optional<std::string> header = "Bearer " + visible;
    auto token = bearer_token(header);
    ASSERT_TRUE(std::holds_alternative<std::string_view>(token));
    EXPECT_EQ(std::get<std::string_view>(token), visible);

    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (unsigned char bad : {0x00, 0x01, 0x08, 0x0A, 0x1F, 0x7F, 0x80, 0xC3, 0xFF}) {
                std::string value(length, 'a');
                value[at] = static_cast<char>(bad);
                EXPECT_TRUE(refused_as_invalid(value)) << length << " " << at << " " << int(bad);
            }
            std::string with_tab(length, '~');
            with_tab[at] = '\t';
            EXPECT_FALSE(refused_as_invalid(with_tab)) << length << " " << at;
        }
    }
}

TEST(TokenMatches, ADifferenceAnywhereOrInLengthIsFound) {
    const std::string expected = "bench-token-0123456789abcdefghijklmnopqrstuvwxyz";
    EXPECT_TRUE(token_matches(expected, expected));
    EXPECT_TRUE(token_matches("", ""));
    EXPECT_FALSE(token_matches(expected.substr(1), expected));
    EXPECT_FALSE(token_matches(expected + "x", expected));
    for (std::size_t at = 0; at < expected.size(); ++at) {
        std::string presented = expected;
        presented[at] ^= 0x20;
        EXPECT_FALSE(token_matches(presented, expected)) << at;
    }
}

}  // namespace
}  // namespace tessaro::api
