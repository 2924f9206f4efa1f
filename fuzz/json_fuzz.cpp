// libFuzzer target over the JSON reader: any input must be decoded or refused with a placed
// diagnostic, without crash, hang or leak; a decoded record must encode to a text that decodes
// to the same encoding again.
//
// Uses the reader's templates directly (json/codec.hpp): json.hpp adds only the
// std::expected wrapper, which the clang used for fuzzing lacks.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"

namespace fuzz {

struct LoginRequest {
    std::string username;
    std::string password;
    uint32_t branch;
};
TESSARO_RECORD(LoginRequest, (username, password, branch))

struct Position {
    uint32_t nr;
    float price;
    std::optional<float> discount;
    std::optional<bool> active;
    std::optional<uint64_t> big;
    std::optional<int32_t> delta;
};
TESSARO_RECORD(Position, (nr, price, discount, active, big, delta))

struct Order {
    std::optional<std::string> note;
    std::vector<Position> positions;
    std::optional<std::vector<std::string>> tags;
    std::string delete_;
    tessaro::json::Raw payload;
    std::optional<tessaro::json::Raw> extra;
    std::optional<float> total;
};
TESSARO_RECORD(Order, (note, positions, tags, delete_, payload, extra, total))

[[noreturn]] void fail(const char* what, std::string_view a, std::string_view b = {}) {
    std::fprintf(stderr, "%s\n--- %.*s\n--- %.*s\n", what, int(a.size()), a.data(), int(b.size()), b.data());
    std::abort();
}

// Whether every floating-point value is finite (others are written as null, which a required
// float member then refuses: that is expected, not a fault).
template <class T>
bool finite(const T& value) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(value);
    } else if constexpr (tessaro::json::detail::is_optional<T>) {
        return !value || finite(*value);
    } else if constexpr (tessaro::json::Record<T>) {
        bool ok = true;
        boost::mp11::mp_for_each<tessaro::json::detail::members_of<T>>(
            [&](auto D) { ok = ok && finite(value.*D.pointer); });
        return ok;
    } else if constexpr (requires { value.begin(); } && !std::is_same_v<T, std::string>) {
        for (const auto& element : value) {
            if (!finite(element)) return false;
        }
        return true;
    } else {
        return true;
    }
}

template <class T>
std::string encode(const T& value, bool indented = false) {
    std::string out;
    tessaro::json::detail::Writer writer(out, indented);
    tessaro::json::detail::write_value(writer, value);
    return out;
}

// "<description> at line L column C" with L >= 1.
bool well_formed(std::string_view message) {
    const auto at = message.rfind(" at line ");
    if (at == std::string_view::npos || at == 0) return false;
    const auto col = message.find(" column ", at);
    if (col == std::string_view::npos) return false;
    const auto line = message.substr(at + 9, col - at - 9);
    const auto column = message.substr(col + 8);
    auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return digits(line) && line != "0" && digits(column);
}

template <class T>
void check(std::string_view text) {
    T value{};
    std::string error;
    if (!tessaro::json::detail::decode_into(text, value, error)) {
        if (!well_formed(error)) fail("malformed diagnostic", error, text);
        return;
    }
    const std::string once = encode(value);
    T again{};
    if (!tessaro::json::detail::decode_into(once, again, error)) {
        if (finite(value)) fail("encoded record does not decode", once, error);
        return;
    }
    const std::string twice = encode(again);
    if (twice != once) fail("encoding not stable", once, twice);

    T from_indented{};
    if (!tessaro::json::detail::decode_into(encode(again, true), from_indented, error))
        fail("indented record does not decode", encode(again, true), error);
    if (encode(from_indented) != once) fail("indented form decodes differently", once, encode(from_indented));
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::check<fuzz::LoginRequest>(text);
    fuzz::check<fuzz::Order>(text);
    fuzz::check<std::vector<fuzz::Position>>(text);
    return 0;
}
