// windows-1252 after the WHATWG index, in both directions.
#include <gtest/gtest.h>

#include "sql/sql.hpp"

namespace tessaro::sql {
namespace {

struct Pair {
    std::string utf8;
    std::string bytes;
};

TEST(Cp1252, EncodableCharactersBothWays) {
    const Pair pairs[] = {
        {"", ""},
        {"plain ASCII ~\x7f", "plain ASCII ~\x7f"},
        {"€", "\x80"},
        {"‚ƒ„…†‡ˆ‰Š‹ŒŽ", "\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8e"},
        {"‘’“”•–—˜™š›œžŸ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9e\x9f"},
        // The five bytes the index leaves to the C1 controls of the same number.
        {"\u0081\u008d\u008f\u0090\u009d", "\x81\x8d\x8f\x90\x9d"},
        {"\u00a0äöüÄÖÜß°ÿ", "\xa0\xe4\xf6\xfc\xc4\xd6\xdc\xdf\xb0\xff"},
    };
    for (const auto& [utf8, bytes] : pairs) {
        EXPECT_EQ(to_cp1252(utf8), bytes) << utf8;
        EXPECT_EQ(from_cp1252(bytes), utf8) << utf8;
    }
}

TEST(Cp1252, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(to_cp1252(from_cp1252(all)), all);
}

TEST(Cp1252, OtherCharactersBecomeDecimalReferences) {
    const Pair pairs[] = {
        {"Ω", "&#937;"},
        {"a😀b", "a&#128512;b"},
        {"\u0080\u0085", "&#128;&#133;"},  // C1 controls that windows-1252 uses for other characters
        {"\u20ac\u2028", "\x80&#8232;"},
        {"\xff", "&#65533;"},                          // malformed UTF-8: a lone invalid byte
        {"\xc3", "&#65533;"},                          // truncated sequence
        {"\xc0\xaf", "&#65533;&#65533;"},              // overlong form
        {"\xed\xa0\x80", "&#65533;&#65533;&#65533;"},  // surrogate
    };
    for (const auto& [utf8, bytes] : pairs) EXPECT_EQ(to_cp1252(utf8), bytes) << utf8;
}

}  // namespace
}  // namespace tessaro::sql
