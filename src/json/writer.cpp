#include "json/writer.hpp"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace tessaro::json::detail {
namespace {

// The layout of the shortest digits: plain decimal for moderate magnitudes ("1.0", "0.001",
// "123456789.0"), otherwise scientific without '+' or leading zeros ("1e20", "1.5e-7").
// Doubles stay plain below 1e16 and from 1e-5, floats below 1e13 and from 1e-6.
template <class F>
void append_shortest_impl(std::string& out, F value) {
    constexpr bool single = std::is_same_v<F, float>;
    constexpr int max_plain = single ? 13 : 16;
    constexpr int min_plain = single ? -6 : -5;

    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    if (value == 0) {
        out += "0.0";
        return;
    }
    char buf[48];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    // buf holds d[.ddd]e(+|-)xx.
    char digits[24];
    int length = 0;
    const char* p = buf;
    for (; p != result.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits[length++] = *p;
    }
    int exponent = 0;
    bool negative_exp = false;
    for (++p; p != result.ptr; ++p) {
        if (*p == '-')
            negative_exp = true;
        else if (*p != '+')
            exponent = exponent * 10 + (*p - '0');
    }
    if (negative_exp) exponent = -exponent;

    const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
    const int k = kk - length;    // value = digits * 10^k
    if (0 <= k && kk <= max_plain) {
        out.append(digits, static_cast<std::size_t>(length));
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (0 < kk && kk <= max_plain) {
        out.append(digits, static_cast<std::size_t>(kk));
        out += '.';
        out.append(digits + kk, static_cast<std::size_t>(length - kk));
    } else if (min_plain < kk && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits, static_cast<std::size_t>(length));
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(length - 1));
        }
        out += 'e';
        char exp_buf[8];
        auto r = std::to_chars(exp_buf, exp_buf + sizeof exp_buf, kk - 1);
        out.append(exp_buf, r.ptr);
    }
}

// Which bytes a JSON string cannot hold as they are: 0 = none, 'u' = \u00XX, else the letter
// of the short escape.
constexpr auto escapes = [] {
    struct Table {
        char value[256]{};
    } t;
    for (int c = 0; c < 0x20; ++c) t.value[c] = 'u';
    t.value['\b'] = 'b';
    t.value['\t'] = 't';
    t.value['\n'] = 'n';
    t.value['\f'] = 'f';
    t.value['\r'] = 'r';
    t.value['"'] = '"';
    t.value['\\'] = '\\';
    return t;
}();

}  // namespace

void append_shortest(std::string& out, double value) { append_shortest_impl(out, value); }
void append_shortest(std::string& out, float value) { append_shortest_impl(out, value); }

void append_quoted(std::string& out, std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char escape = escapes.value[static_cast<unsigned char>(value[i])];
        if (escape == 0) continue;
        out.append(value.data() + start, i - start);
        start = i + 1;
        if (escape == 'u') {
            const auto c = static_cast<unsigned char>(value[i]);
            const char seq[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(seq, sizeof seq);
        } else {
            const char seq[] = {'\\', escape};
            out.append(seq, sizeof seq);
        }
    }
    out.append(value.data() + start, value.size() - start);
    out += '"';
}

void Writer::unsigned_number(std::uint64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
}

void Writer::signed_number(std::int64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
}

void Writer::number(float value) {
    if (std::isfinite(value))
        append_shortest(out_, value);
    else
        null();
}

void Writer::number(double value) {
    if (std::isfinite(value))
        append_shortest(out_, value);
    else
        null();
}

void Writer::next_item() {
    if (indented_) {
        out_ += first_ ? "\n" : ",\n";
        out_.append(2 * depth_, ' ');
    } else if (!first_) {
        out_ += ',';
    }
    first_ = false;
}

void Writer::close(char bracket) {
    --depth_;
    if (indented_ && !first_) {
        out_ += '\n';
        out_.append(2 * depth_, ' ');
    }
    out_ += bracket;
    // The container just closed is a value of its parent, which is therefore not empty.
    first_ = false;
}

void Writer::begin_object() {
    out_ += '{';
    ++depth_;
    first_ = true;
}

void Writer::key(std::string_view name) {
    next_item();
    append_quoted(out_, name);
    out_ += indented_ ? ": " : ":";
}

void Writer::end_object() { close('}'); }

void Writer::begin_array() {
    out_ += '[';
    ++depth_;
    first_ = true;
}

void Writer::element() { next_item(); }

void Writer::end_array() { close(']'); }

}  // namespace tessaro::json::detail
