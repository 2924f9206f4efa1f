// Strict base64 (RFC 4648, standard alphabet, padding required, one text per content).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handler/files/base64.hpp"

namespace tessaro::handler::files {
namespace {

TEST(Base64, TestVectorsOfTheRfc) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64_encode(bytes), text);
        auto decoded = base64_decode(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.error().text;
        EXPECT_EQ(*decoded, bytes);
    }
    EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
}

TEST(Base64, EveryByteValueAndLengthRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::string part = bytes.substr(bytes.size() - length);
        const std::string text = base64_encode(part);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        auto decoded = base64_decode(text);
        ASSERT_TRUE(decoded) << length;
        EXPECT_EQ(*decoded, part) << length;
    }
}

TEST(Base64, ContentLongerThanOnePiece) {
    // Pieces of 3 MiB of content: lengths around the border and a padded end.
    for (std::size_t length : {std::size_t{3} << 20, (std::size_t{3} << 20) + 1, (std::size_t{6} << 20) + 2}) {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        auto decoded = base64_decode(base64_encode(bytes));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded == bytes, true) << length;
    }
}

TEST(Base64, RefusesAllButTheCanonicalText) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"missing padding", "Zm8", "Invalid input length"},
        {"one symbol too many", "Zm9vY", "Invalid input length"},
        {"line break", "Zm9v\nYmFy", "Invalid symbol 10, offset 4."},
        {"blank", "Zm9v YmFy", "Invalid symbol 32, offset 4."},
        {"trailing line break", "Zm9v\n", "Invalid symbol 10, offset 4."},
        {"URL-safe alphabet", "-_8=", "Invalid symbol 45, offset 0."},
        {"padding inside", "Zg==Zm8=", "Invalid padding"},
        {"three padding symbols", "Z===", "Invalid padding"},
        {"only padding", "====", "Invalid padding"},
        {"unused bits set, one padding symbol", "Zm9=", "Invalid last symbol 57, offset 2."},
        {"unused bits set, two padding symbols", "Zh==", "Invalid last symbol 104, offset 1."},
        {"non-ASCII byte", "Zm9\xc3\xa4", "Invalid symbol 195, offset 3."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = base64_decode(c.text);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().text, c.error);
        EXPECT_EQ(decoded.error().status, 500u);
    }
}

TEST(Base64, EncodesInItsOwnBuffer) {
    // Lengths around the pieces of 192 KiB, each as the separate encoder writes it.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{196607}, std::size_t{196608},
                               std::size_t{196609}, std::size_t{3 * 196608 + 2}}) {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 31 + i / 253);
        const std::string expected = base64_encode(bytes);
        base64_encode_in_place(bytes);
        EXPECT_EQ(bytes == expected, true) << length;
    }
}

TEST(Base64, DecodesInItsOwnBuffer) {
    std::string text = base64_encode(std::string(1 << 20, 'x') + "tail");
    ASSERT_TRUE(base64_decode_in_place(text));
    EXPECT_EQ(text, std::string(1 << 20, 'x') + "tail");
    // A refused text stays as it was.
    text = "Zm9vYmF=";
    ASSERT_FALSE(base64_decode_in_place(text));
    EXPECT_EQ(text, "Zm9vYmF=");
}

// Decoded in pieces into a sink: texts across the pieces of 256 KiB of text, with and without
// padding, come out whole and in order; a refused text reaches no sink; a failing sink ends it.
TEST(Base64, DecodesPieceByPieceIntoASink) {
    for (std::size_t length :
         {std::size_t{0}, std::size_t{2}, std::size_t{196608}, std::size_t{196609}, std::size_t{3 * 196608 + 1}}) {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 13 + i / 241);
        const std::string text = base64_encode(bytes);
        auto checked = checked_base64(text);
        ASSERT_TRUE(checked) << length;
        std::string out;
        std::size_t pieces = 0;
        auto decoded = base64_decode(*checked, [&](std::string_view piece) -> Result<void> {
            EXPECT_LE(piece.size(), std::size_t{196608});
            out += piece;
            ++pieces;
            return {};
        });
        ASSERT_TRUE(decoded) << length;
        EXPECT_EQ(out == bytes, true) << length;
        EXPECT_EQ(pieces, (text.size() + 262143) / 262144) << length;
    }
    auto refused = checked_base64("Zm9v YmFy");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Invalid symbol 32, offset 4.");

    const std::string text = base64_encode(std::string(600000, 'y'));
    int calls = 0;
    auto failed = base64_decode(*checked_base64(text), [&](std::string_view) -> Result<void> {
        ++calls;
        return internal("No space left on device (os error 28)");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "No space left on device (os error 28)");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tessaro::handler::files
