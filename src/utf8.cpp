#include "utf8.hpp"

#include <string>

namespace tessaro {

std::optional<std::string> utf8_error(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    auto invalid = [&](size_t length) {
        return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(i);
    };
    auto incomplete = [&] { return "incomplete utf-8 byte sequence from index " + std::to_string(i); };
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t width = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (width == 0) return invalid(1);
        // The allowed range of the second byte depends on the first (no overlongs, no surrogates, <= U+10FFFF).
        unsigned char lo = 0x80, hi = 0xBF;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
        if (i + 1 >= n) return incomplete();
        if (s[i + 1] < lo || s[i + 1] > hi) return invalid(1);
        for (size_t k = 2; k < width; ++k) {
            if (i + k >= n) return incomplete();
            if ((s[i + k] & 0xC0) != 0x80) return invalid(k);
        }
        i += width;
    }
    return std::nullopt;
}

}  // namespace tessaro
