#include "json/reader.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "json/writer.hpp"

namespace tessaro::json::detail {

enum class Reader::Code : unsigned char {
    eof_list,
    eof_object,
    eof_string,
    eof_value,
    expected_colon,
    expected_list_comma_or_end,
    expected_object_comma_or_end,
    expected_ident,
    expected_value,
    invalid_escape,
    invalid_number,
    number_out_of_range,
    invalid_unicode_code_point,
    control_character,
    key_must_be_a_string,
    lone_leading_surrogate,
    trailing_comma,
    trailing_characters,
    unexpected_end_of_hex_escape,
    recursion_limit,
};

struct Reader::Number {
    enum Kind : unsigned char { f64, u64, i64 } kind;
    double f = 0;
    std::uint64_t u = 0;
    std::int64_t i = 0;
};

namespace {

std::string_view describe(Reader::Code code);

constexpr double pow10[] = {
    1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,
    1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,
    1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,
    1e48,  1e49,  1e50,  1e51,  1e52,  1e53,  1e54,  1e55,  1e56,  1e57,  1e58,  1e59,  1e60,  1e61,  1e62,  1e63,
    1e64,  1e65,  1e66,  1e67,  1e68,  1e69,  1e70,  1e71,  1e72,  1e73,  1e74,  1e75,  1e76,  1e77,  1e78,  1e79,
    1e80,  1e81,  1e82,  1e83,  1e84,  1e85,  1e86,  1e87,  1e88,  1e89,  1e90,  1e91,  1e92,  1e93,  1e94,  1e95,
    1e96,  1e97,  1e98,  1e99,  1e100, 1e101, 1e102, 1e103, 1e104, 1e105, 1e106, 1e107, 1e108, 1e109, 1e110, 1e111,
    1e112, 1e113, 1e114, 1e115, 1e116, 1e117, 1e118, 1e119, 1e120, 1e121, 1e122, 1e123, 1e124, 1e125, 1e126, 1e127,
    1e128, 1e129, 1e130, 1e131, 1e132, 1e133, 1e134, 1e135, 1e136, 1e137, 1e138, 1e139, 1e140, 1e141, 1e142, 1e143,
    1e144, 1e145, 1e146, 1e147, 1e148, 1e149, 1e150, 1e151, 1e152, 1e153, 1e154, 1e155, 1e156, 1e157, 1e158, 1e159,
    1e160, 1e161, 1e162, 1e163, 1e164, 1e165, 1e166, 1e167, 1e168, 1e169, 1e170, 1e171, 1e172, 1e173, 1e174, 1e175,
    1e176, 1e177, 1e178, 1e179, 1e180, 1e181, 1e182, 1e183, 1e184, 1e185, 1e186, 1e187, 1e188, 1e189, 1e190, 1e191,
    1e192, 1e193, 1e194, 1e195, 1e196, 1e197, 1e198, 1e199, 1e200, 1e201, 1e202, 1e203, 1e204, 1e205, 1e206, 1e207,
    1e208, 1e209, 1e210, 1e211, 1e212, 1e213, 1e214, 1e215, 1e216, 1e217, 1e218, 1e219, 1e220, 1e221, 1e222, 1e223,
    1e224, 1e225, 1e226, 1e227, 1e228, 1e229, 1e230, 1e231, 1e232, 1e233, 1e234, 1e235, 1e236, 1e237, 1e238, 1e239,
    1e240, 1e241, 1e242, 1e243, 1e244, 1e245, 1e246, 1e247, 1e248, 1e249, 1e250, 1e251, 1e252, 1e253, 1e254, 1e255,
    1e256, 1e257, 1e258, 1e259, 1e260, 1e261, 1e262, 1e263, 1e264, 1e265, 1e266, 1e267, 1e268, 1e269, 1e270, 1e271,
    1e272, 1e273, 1e274, 1e275, 1e276, 1e277, 1e278, 1e279, 1e280, 1e281, 1e282, 1e283, 1e284, 1e285, 1e286, 1e287,
    1e288, 1e289, 1e290, 1e291, 1e292, 1e293, 1e294, 1e295, 1e296, 1e297, 1e298, 1e299, 1e300, 1e301, 1e302, 1e303,
    1e304, 1e305, 1e306, 1e307, 1e308,
};

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Bytes that end a run of plain string content.
constexpr bool is_escape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// a * 10 + b would exceed max.
template <class T>
constexpr bool overflows(T a, T b, T max) {
    return a >= max / 10 && (a > max / 10 || b > max % 10);
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the code point at s[i] of valid UTF-8 and advances i.
std::uint32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    const int n = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
    std::uint32_t cp = b0 & (0x3F >> n);
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n + 1;
    return cp;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        auto cont = [&](std::size_t k) { return i + k < n && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(1)) return false;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(1) || !cont(2)) return false;
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return false;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3)) return false;
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// Whether a character is shown as it is in a quoted text of a diagnostic: not a control,
// format, surrogate, private-use, unassigned or separator character (the space excepted).
bool printable(std::uint32_t cp) {
    if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

// A text in double quotes as diagnostics show it: "a\"b\n\u{1}".
std::string quoted_for_message(std::string_view s) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < s.size()) {
        const std::uint32_t cp = next_code_point(s, i);
        switch (cp) {
            case 0:
                out += "\\0";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '"':
                out += "\\\"";
                continue;
            default:
                break;
        }
        const bool extend = cp >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND);
        if (!extend && printable(cp)) {
            append_utf8(out, cp);
        } else {
            char buf[8];
            auto r = std::to_chars(buf, buf + sizeof buf, cp, 16);
            out += "\\u{";
            out.append(buf, r.ptr);
            out += '}';
        }
    }
    out += '"';
    return out;
}

std::string describe_number_value(std::string_view kind, auto value) {
    std::string out(kind);
    out += " `";
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
    out += '`';
    return out;
}

std::string_view describe(Reader::Code code) {
    using C = Reader::Code;
    switch (code) {
        case C::eof_list:
            return "EOF while parsing a list";
        case C::eof_object:
            return "EOF while parsing an object";
        case C::eof_string:
            return "EOF while parsing a string";
        case C::eof_value:
            return "EOF while parsing a value";
        case C::expected_colon:
            return "expected `:`";
        case C::expected_list_comma_or_end:
            return "expected `,` or `]`";
        case C::expected_object_comma_or_end:
            return "expected `,` or `}`";
        case C::expected_ident:
            return "expected ident";
        case C::expected_value:
            return "expected value";
        case C::invalid_escape:
            return "invalid escape";
        case C::invalid_number:
            return "invalid number";
        case C::number_out_of_range:
            return "number out of range";
        case C::invalid_unicode_code_point:
            return "invalid unicode code point";
        case C::control_character:
            return "control character (\\u0000-\\u001F) found while parsing a string";
        case C::key_must_be_a_string:
            return "key must be a string";
        case C::lone_leading_surrogate:
            return "lone leading surrogate in hex escape";
        case C::trailing_comma:
            return "trailing comma";
        case C::trailing_characters:
            return "trailing characters";
        case C::unexpected_end_of_hex_escape:
            return "unexpected end of hex escape";
        case C::recursion_limit:
            return "recursion limit exceeded";
    }
    return "invalid JSON";
}

}  // namespace

// ---- failures ----------------------------------------------------------------------------

bool Reader::fail_at(Code code, std::size_t at) {
    if (!failed_) {
        failed_ = true;
        placed_ = true;
        error_at_ = at;
        error_ = describe(code);
    }
    return false;
}

// Caused by a byte already consumed: the position is the count of bytes read.
bool Reader::error(Code code) { return fail_at(code, index_); }

// Caused by the byte looked at: the position is that byte's own (1-based) column.
bool Reader::peek_error(Code code) { return fail_at(code, std::min(size_, index_ + 1)); }

bool Reader::data_error(std::string text) {
    if (!failed_) {
        failed_ = true;
        placed_ = false;
        error_ = std::move(text);
    }
    return false;
}

void Reader::place_pending() noexcept {
    if (failed_ && !placed_) {
        placed_ = true;
        error_at_ = index_;
    }
}

std::string Reader::message() const {
    const std::size_t at = placed_ ? error_at_ : index_;
    std::size_t line_start = 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (data_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::string out = error_;
    out += " at line ";
    out += std::to_string(line);
    out += " column ";
    out += std::to_string(at - line_start);
    return out;
}

bool Reader::missing_field(std::string_view name) {
    std::string text = "missing field `";
    text += name;
    text += '`';
    return data_error(std::move(text));
}

bool Reader::duplicate_field(std::string_view name) {
    std::string text = "duplicate field `";
    text += name;
    text += '`';
    return data_error(std::move(text));
}

bool Reader::invalid_length(std::size_t length, std::string_view record_name, std::size_t members) {
    std::string text = "invalid length ";
    text += std::to_string(length);
    text += ", expected struct ";
    text += record_name;
    text += " with ";
    text += std::to_string(members);
    text += members == 1 ? " element" : " elements";
    return data_error(std::move(text));
}

// The value at the current position does not have the expected type: read it far enough to
// name what it is, e.g. "invalid type: string \"3\", expected u32".
bool Reader::invalid_type(std::string_view expected) {
    std::string unexpected;
    switch (peek_or_nul()) {
        case 'n':
            ++index_;
            if (!parse_ident("ull")) return false;
            unexpected = "null";
            break;
        case 't':
            ++index_;
            if (!parse_ident("rue")) return false;
            unexpected = "boolean `true`";
            break;
        case 'f':
            ++index_;
            if (!parse_ident("alse")) return false;
            unexpected = "boolean `false`";
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            const bool positive = peek() != '-';
            if (!positive) ++index_;
            Number n;
            if (!parse_integer(positive, n)) return false;
            if (n.kind == Number::f64) {
                unexpected = "floating point `";
                append_shortest(unexpected, n.f);
                unexpected += '`';
            } else if (n.kind == Number::u64) {
                unexpected = describe_number_value("integer", n.u);
            } else {
                unexpected = describe_number_value("integer", n.i);
            }
            break;
        }
        case '"': {
            ++index_;
            std::string_view s;
            if (!parse_str(s)) return false;
            unexpected = "string " + quoted_for_message(s);
            break;
        }
        case '[':
            unexpected = "sequence";
            break;
        case '{':
            unexpected = "map";
            break;
        default:
            return peek_error(Code::expected_value);
    }
    std::string text = "invalid type: ";
    text += unexpected;
    text += ", expected ";
    text += expected;
    data_error(std::move(text));
    place_pending();
    return false;
}

// ---- tokens ------------------------------------------------------------------------------

int Reader::skip_white() noexcept {
    while (index_ < size_) {
        const auto c = static_cast<unsigned char>(data_[index_]);
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
        ++index_;
    }
    return -1;
}

bool Reader::parse_ident(const char* rest) {
    for (; *rest; ++rest) {
        if (index_ >= size_) return error(Code::eof_value);
        if (data_[index_++] != *rest) return error(Code::expected_ident);
    }
    return true;
}

// ---- numbers -----------------------------------------------------------------------------
// Integers stay exact while they fit in 64 bits; everything else becomes a double computed
// as significand * 10^exponent (one multiplication or division by an exact power of ten).

bool Reader::parse_integer(bool positive, Number& n) {
    if (index_ >= size_) return error(Code::eof_value);
    const int c = static_cast<unsigned char>(data_[index_++]);
    if (c == '0') {
        // There can be only one leading '0'.
        if (is_digit(peek_or_nul())) return peek_error(Code::invalid_number);
        return parse_number(positive, 0, n);
    }
    if (c >= '1' && c <= '9') {
        std::uint64_t significand = static_cast<std::uint64_t>(c - '0');
        for (;;) {
            const int p = peek_or_nul();
            if (!is_digit(p)) return parse_number(positive, significand, n);
            const auto digit = static_cast<std::uint64_t>(p - '0');
            if (overflows(significand, digit, std::numeric_limits<std::uint64_t>::max())) {
                n.kind = Number::f64;
                return parse_long_integer(positive, significand, n.f);
            }
            ++index_;
            significand = significand * 10 + digit;
        }
    }
    return error(Code::invalid_number);
}

bool Reader::parse_number(bool positive, std::uint64_t significand, Number& n) {
    const int p = peek_or_nul();
    if (p == '.') {
        n.kind = Number::f64;
        return parse_decimal(positive, significand, 0, n.f);
    }
    if (p == 'e' || p == 'E') {
        n.kind = Number::f64;
        return parse_exponent(positive, significand, 0, n.f);
    }
    if (positive) {
        n.kind = Number::u64;
        n.u = significand;
    } else {
        const auto negated = static_cast<std::int64_t>(0 - significand);
        if (negated >= 0) {  // below the 64-bit range, or -0
            n.kind = Number::f64;
            n.f = -static_cast<double>(significand);
        } else {
            n.kind = Number::i64;
            n.i = negated;
        }
    }
    return true;
}

bool Reader::parse_decimal(bool positive, std::uint64_t significand, std::int32_t exponent, double& out) {
    ++index_;  // '.'
    for (int p = peek_or_nul(); is_digit(p); p = peek_or_nul()) {
        const auto digit = static_cast<std::uint64_t>(p - '0');
        if (overflows(significand, digit, std::numeric_limits<std::uint64_t>::max()))
            return parse_decimal_overflow(positive, significand, exponent, out);
        ++index_;
        significand = significand * 10 + digit;
        if (exponent > std::numeric_limits<std::int32_t>::min()) --exponent;
    }
    // At least one digit must follow the decimal point.
    if (exponent == 0) {
        return peek_error(index_ < size_ ? Code::invalid_number : Code::eof_value);
    }
    const int p = peek_or_nul();
    if (p == 'e' || p == 'E') return parse_exponent(positive, significand, exponent, out);
    return f64_from_parts(positive, significand, exponent, out);
}

bool Reader::parse_decimal_overflow(bool positive, std::uint64_t significand, std::int32_t exponent, double& out) {
    // Further digits cannot change the significand: skip them.
    while (is_digit(peek_or_nul())) ++index_;
    const int p = peek_or_nul();
    if (p == 'e' || p == 'E') return parse_exponent(positive, significand, exponent, out);
    return f64_from_parts(positive, significand, exponent, out);
}

bool Reader::parse_exponent(bool positive, std::uint64_t significand, std::int32_t starting_exp, double& out) {
    ++index_;  // 'e'
    bool positive_exp = true;
    const int sign = peek_or_nul();
    if (sign == '+') {
        ++index_;
    } else if (sign == '-') {
        ++index_;
        positive_exp = false;
    }
    if (index_ >= size_) return error(Code::eof_value);
    const int first = static_cast<unsigned char>(data_[index_++]);
    if (!is_digit(first)) return error(Code::invalid_number);
    std::int32_t exp = first - '0';
    for (int p = peek_or_nul(); is_digit(p); p = peek_or_nul()) {
        ++index_;
        const std::int32_t digit = p - '0';
        if (overflows(exp, digit, std::numeric_limits<std::int32_t>::max()))
            return parse_exponent_overflow(positive, significand == 0, positive_exp, out);
        exp = exp * 10 + digit;
    }
    const std::int64_t wide = positive_exp ? std::int64_t{starting_exp} + exp : std::int64_t{starting_exp} - exp;
    const auto final_exp = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        wide, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return f64_from_parts(positive, significand, final_exp, out);
}

bool Reader::parse_exponent_overflow(bool positive, bool zero_significand, bool positive_exp, double& out) {
    // An enormous exponent: infinity is an error, zero is zero.
    if (!zero_significand && positive_exp) return error(Code::number_out_of_range);
    while (is_digit(peek_or_nul())) ++index_;
    out = positive ? 0.0 : -0.0;
    return true;
}

bool Reader::parse_long_integer(bool positive, std::uint64_t significand, double& out) {
    std::int32_t exponent = 0;
    for (;;) {
        const int p = peek_or_nul();
        if (is_digit(p)) {
            ++index_;
            if (exponent < std::numeric_limits<std::int32_t>::max()) ++exponent;
        } else if (p == '.') {
            return parse_decimal(positive, significand, exponent, out);
        } else if (p == 'e' || p == 'E') {
            return parse_exponent(positive, significand, exponent, out);
        } else {
            return f64_from_parts(positive, significand, exponent, out);
        }
    }
}

bool Reader::f64_from_parts(bool positive, std::uint64_t significand, std::int32_t exponent, double& out) {
    double f = static_cast<double>(significand);
    for (;;) {
        const std::uint64_t magnitude = exponent < 0 ? std::uint64_t(-std::int64_t{exponent}) : std::uint64_t(exponent);
        if (magnitude < std::size(pow10)) {
            if (exponent >= 0) {
                f *= pow10[magnitude];
                if (std::isinf(f)) return error(Code::number_out_of_range);
            } else {
                f /= pow10[magnitude];
            }
            break;
        }
        if (f == 0.0) break;
        if (exponent >= 0) return error(Code::number_out_of_range);
        f /= 1e308;
        exponent += 308;
    }
    out = positive ? f : -f;
    return true;
}

// ---- strings -----------------------------------------------------------------------------

// After the opening quote: the text up to the closing quote, unescaped. out refers to the input
// or to the scratch buffer and stays valid until the next string is read.
bool Reader::parse_str(std::string_view& out) {
    scratch_.clear();
    bool copied = false;
    std::size_t start = index_;
    for (;;) {
        while (index_ < size_ && !is_escape(static_cast<unsigned char>(data_[index_]))) ++index_;
        if (index_ == size_) return error(Code::eof_string);
        const char c = data_[index_];
        if (c == '"') {
            if (copied) {
                scratch_.append(data_ + start, index_ - start);
                out = scratch_;
            } else {
                out = std::string_view(data_ + start, index_ - start);
            }
            ++index_;
            if (!valid_utf8(out)) return error(Code::invalid_unicode_code_point);
            return true;
        }
        if (c == '\\') {
            scratch_.append(data_ + start, index_ - start);
            copied = true;
            ++index_;
            if (!parse_escape()) return false;
            start = index_;
        } else {
            ++index_;
            return error(Code::control_character);
        }
    }
}

bool Reader::decode_hex_escape(std::uint16_t& out) {
    if (size_ - index_ < 4) {
        index_ = size_;
        return error(Code::eof_string);
    }
    unsigned n = 0;
    for (int k = 0; k < 4; ++k) {
        const int v = hex_value(static_cast<unsigned char>(data_[index_]));
        ++index_;
        if (v < 0) return error(Code::invalid_escape);
        n = (n << 4) + static_cast<unsigned>(v);
    }
    out = static_cast<std::uint16_t>(n);
    return true;
}

bool Reader::parse_escape() {
    if (index_ >= size_) return error(Code::eof_string);
    switch (data_[index_++]) {
        case '"':
            scratch_ += '"';
            return true;
        case '\\':
            scratch_ += '\\';
            return true;
        case '/':
            scratch_ += '/';
            return true;
        case 'b':
            scratch_ += '\b';
            return true;
        case 'f':
            scratch_ += '\f';
            return true;
        case 'n':
            scratch_ += '\n';
            return true;
        case 'r':
            scratch_ += '\r';
            return true;
        case 't':
            scratch_ += '\t';
            return true;
        case 'u':
            break;
        default:
            return error(Code::invalid_escape);
    }
    std::uint16_t n1;
    if (!decode_hex_escape(n1)) return false;
    if (n1 >= 0xDC00 && n1 <= 0xDFFF) return error(Code::lone_leading_surrogate);
    if (n1 < 0xD800 || n1 > 0xDBFF) {
        append_utf8(scratch_, n1);
        return true;
    }
    // A leading surrogate must be followed by \u and a trailing one.
    for (const char expected : {'\\', 'u'}) {
        if (index_ >= size_) return error(Code::eof_string);
        if (data_[index_++] != expected) return error(Code::unexpected_end_of_hex_escape);
    }
    std::uint16_t n2;
    if (!decode_hex_escape(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return error(Code::lone_leading_surrogate);
    append_utf8(scratch_, ((std::uint32_t(n1 - 0xD800) << 10) | std::uint32_t(n2 - 0xDC00)) + 0x10000);
    return true;
}

bool Reader::ignore_str() {
    for (;;) {
        while (index_ < size_ && !is_escape(static_cast<unsigned char>(data_[index_]))) ++index_;
        if (index_ == size_) return error(Code::eof_string);
        const char c = data_[index_];
        if (c == '"') {
            ++index_;
            return true;
        }
        if (c != '\\') return error(Code::control_character);
        ++index_;
        if (!ignore_escape()) return false;
    }
}

bool Reader::ignore_escape() {
    if (index_ >= size_) return error(Code::eof_string);
    switch (data_[index_++]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u': {
            std::uint16_t ignored;
            return decode_hex_escape(ignored);
        }
        default:
            return error(Code::invalid_escape);
    }
}

// ---- skipping ----------------------------------------------------------------------------

bool Reader::ignore_integer() {
    const int c = index_ < size_ ? static_cast<unsigned char>(data_[index_++]) : 0;
    if (c == '0') {
        // There can be only one leading '0'.
        if (is_digit(peek_or_nul())) return peek_error(Code::invalid_number);
    } else if (c >= '1' && c <= '9') {
        while (is_digit(peek_or_nul())) ++index_;
    } else {
        return error(Code::invalid_number);
    }
    const int p = peek_or_nul();
    if (p == '.') return ignore_decimal();
    if (p == 'e' || p == 'E') return ignore_exponent();
    return true;
}

bool Reader::ignore_decimal() {
    ++index_;  // '.'
    bool digits = false;
    while (is_digit(peek_or_nul())) {
        ++index_;
        digits = true;
    }
    if (!digits) return peek_error(Code::invalid_number);
    const int p = peek_or_nul();
    if (p == 'e' || p == 'E') return ignore_exponent();
    return true;
}

bool Reader::ignore_exponent() {
    ++index_;  // 'e'
    const int sign = peek_or_nul();
    if (sign == '+' || sign == '-') ++index_;
    const int c = index_ < size_ ? static_cast<unsigned char>(data_[index_++]) : 0;
    if (!is_digit(c)) return error(Code::invalid_number);
    while (is_digit(peek_or_nul())) ++index_;
    return true;
}

// Checks and passes over one value of any kind and depth, without recursion: frames_ holds the
// open brackets.
bool Reader::skip_value() {
    frames_.clear();
    int enclosing = 0;  // the innermost open bracket, 0 if none
    for (;;) {
        const int c = skip_white();
        if (c < 0) return peek_error(Code::eof_value);
        int frame = 0;
        switch (c) {
            case 'n':
                ++index_;
                if (!parse_ident("ull")) return false;
                break;
            case 't':
                ++index_;
                if (!parse_ident("rue")) return false;
                break;
            case 'f':
                ++index_;
                if (!parse_ident("alse")) return false;
                break;
            case '-':
                ++index_;
                if (!ignore_integer()) return false;
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                if (!ignore_integer()) return false;
                break;
            case '"':
                ++index_;
                if (!ignore_str()) return false;
                break;
            case '[':
            case '{':
                if (enclosing) frames_ += static_cast<char>(enclosing);
                enclosing = 0;
                ++index_;
                frame = c;
                break;
            default:
                return peek_error(Code::expected_value);
        }

        bool accept_comma;
        if (frame) {
            accept_comma = false;
        } else if (enclosing) {
            frame = enclosing;
            enclosing = 0;
            accept_comma = true;
        } else if (!frames_.empty()) {
            frame = static_cast<unsigned char>(frames_.back());
            frames_.pop_back();
            accept_comma = true;
        } else {
            return true;
        }

        for (;;) {
            const int d = skip_white();
            if (d == ',' && accept_comma) {
                ++index_;
                break;
            }
            if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
                ++index_;
                if (frames_.empty()) return true;
                frame = static_cast<unsigned char>(frames_.back());
                frames_.pop_back();
                accept_comma = true;
                continue;
            }
            if (d < 0) return peek_error(frame == '[' ? Code::eof_list : Code::eof_object);
            if (accept_comma)
                return peek_error(frame == '[' ? Code::expected_list_comma_or_end : Code::expected_object_comma_or_end);
            break;
        }

        if (frame == '{') {
            const int q = skip_white();
            if (q < 0) return peek_error(Code::eof_object);
            if (q != '"') return peek_error(Code::key_must_be_a_string);
            ++index_;
            if (!ignore_str()) return false;
            const int colon = skip_white();
            if (colon < 0) return peek_error(Code::eof_object);
            if (colon != ':') return peek_error(Code::expected_colon);
            ++index_;
        }
        enclosing = frame;
    }
}

// ---- values ------------------------------------------------------------------------------

bool Reader::read_string(std::string& out) {
    const int c = skip_white();
    if (c < 0) return peek_error(Code::eof_value);
    if (c != '"') return invalid_type("a string");
    ++index_;
    std::string_view s;
    if (!parse_str(s)) return false;
    out.assign(s);
    return true;
}

bool Reader::read_text(Text& out) {
    const int c = skip_white();
    if (c < 0) return peek_error(Code::eof_value);
    if (c != '"') return invalid_type("a string");
    ++index_;
    std::string_view s;
    if (!parse_str(s)) return false;
    // Without escapes parse_str answers a view into the text itself, else one into its scratch.
    const bool in_text = s.empty() || (s.data() >= data_ && s.data() + s.size() <= data_ + size_);
    out = in_text && !s.empty() ? Text::borrowed(s) : Text(std::string(s));
    return true;
}

bool Reader::read_bool(bool& out) {
    const int c = skip_white();
    if (c < 0) return peek_error(Code::eof_value);
    if (c == 't') {
        ++index_;
        out = true;
        return parse_ident("rue");
    }
    if (c == 'f') {
        ++index_;
        out = false;
        return parse_ident("alse");
    }
    return invalid_type("a boolean");
}

bool Reader::read_number(Number& n, std::string_view expected) {
    const int c = skip_white();
    if (c < 0) return peek_error(Code::eof_value);
    if (c == '-') {
        ++index_;
        return parse_integer(false, n);
    }
    if (is_digit(c)) return parse_integer(true, n);
    return invalid_type(expected);
}

bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected) {
    Number n;
    if (!read_number(n, expected)) return false;
    std::string unexpected;
    if (n.kind == Number::u64) {
        if (n.u <= max) {
            out = n.u;
            return true;
        }
        unexpected = describe_number_value("integer", n.u);
    } else if (n.kind == Number::i64) {
        unexpected = describe_number_value("integer", n.i);  // always negative
    } else {
        unexpected = "floating point `";
        append_shortest(unexpected, n.f);
        unexpected += '`';
        data_error("invalid type: " + unexpected + ", expected " + std::string(expected));
        place_pending();
        return false;
    }
    data_error("invalid value: " + unexpected + ", expected " + std::string(expected));
    place_pending();
    return false;
}

bool Reader::read_signed(std::int64_t& out, std::int64_t min, std::int64_t max, std::string_view expected) {
    Number n;
    if (!read_number(n, expected)) return false;
    std::string unexpected;
    if (n.kind == Number::u64) {
        if (n.u <= static_cast<std::uint64_t>(max)) {
            out = static_cast<std::int64_t>(n.u);
            return true;
        }
        unexpected = describe_number_value("integer", n.u);
    } else if (n.kind == Number::i64) {
        if (n.i >= min) {
            out = n.i;
            return true;
        }
        unexpected = describe_number_value("integer", n.i);
    } else {
        unexpected = "floating point `";
        append_shortest(unexpected, n.f);
        unexpected += '`';
        data_error("invalid type: " + unexpected + ", expected " + std::string(expected));
        place_pending();
        return false;
    }
    data_error("invalid value: " + unexpected + ", expected " + std::string(expected));
    place_pending();
    return false;
}

bool Reader::read_double(double& out) {
    Number n;
    if (!read_number(n, "f64")) return false;
    out = n.kind == Number::f64 ? n.f : n.kind == Number::u64 ? static_cast<double>(n.u) : static_cast<double>(n.i);
    return true;
}

bool Reader::read_float(float& out) {
    Number n;
    if (!read_number(n, "f32")) return false;
    // Integers convert directly (one rounding); doubles round to the nearest float, and beyond
    // the float range to infinity.
    out = n.kind == Number::f64   ? static_cast<float>(n.f)
          : n.kind == Number::u64 ? static_cast<float>(n.u)
                                  : static_cast<float>(n.i);
    return true;
}

bool Reader::read_raw(std::string& out) {
    skip_white();
    const std::size_t start = index_;
    if (!skip_value()) return false;
    const std::string_view text(data_ + start, index_ - start);
    if (!valid_utf8(text)) return error(Code::invalid_unicode_code_point);
    out.assign(text);
    return true;
}

bool Reader::read_null(bool& is_null) {
    is_null = skip_white() == 'n';
    if (!is_null) return true;
    ++index_;
    return parse_ident("ull");
}

// ---- records and arrays ------------------------------------------------------------------

Reader::Form Reader::begin_record(std::string_view record_name) {
    const int c = skip_white();
    if (c < 0) {
        peek_error(Code::eof_value);
        return Form::failed;
    }
    if (c == '{' || c == '[') {
        if (--remaining_depth_ == 0) {
            peek_error(Code::recursion_limit);
            return Form::failed;
        }
        ++index_;
        return c == '{' ? Form::object : Form::array;
    }
    std::string expected = "struct ";
    expected += record_name;
    invalid_type(expected);
    return Form::failed;
}

int Reader::next_key(bool& first) {
    int c = skip_white();
    if (c == '}') return 0;
    if (c == ',' && !first) {
        ++index_;
        c = skip_white();
    } else if (c < 0) {
        peek_error(Code::eof_object);
        return -1;
    } else if (!first) {
        peek_error(Code::expected_object_comma_or_end);
        return -1;
    }
    first = false;
    if (c == '"') {
        ++index_;
        return parse_str(key_) ? 1 : -1;
    }
    peek_error(c == '}' ? Code::trailing_comma : c >= 0 ? Code::key_must_be_a_string : Code::eof_value);
    return -1;
}

bool Reader::member_colon() {
    const int c = skip_white();
    if (c == ':') {
        ++index_;
        return true;
    }
    return peek_error(c < 0 ? Code::eof_object : Code::expected_colon);
}

bool Reader::end_object(bool ok) {
    ++remaining_depth_;
    const int c = skip_white();
    if (c == '}')
        ++index_;
    else if (c == ',')
        peek_error(Code::trailing_comma);
    else if (c < 0)
        peek_error(Code::eof_object);
    else
        peek_error(Code::trailing_characters);
    if (!ok || failed_) {
        place_pending();
        return false;
    }
    return true;
}

bool Reader::begin_sequence() {
    const int c = skip_white();
    if (c < 0) return peek_error(Code::eof_value);
    if (c != '[') return invalid_type("a sequence");
    if (--remaining_depth_ == 0) return peek_error(Code::recursion_limit);
    ++index_;
    return true;
}

int Reader::next_element(bool& first) {
    int c = skip_white();
    if (c == ']') return 0;
    if (c == ',' && !first) {
        ++index_;
        c = skip_white();
    } else if (c < 0) {
        peek_error(Code::eof_list);
        return -1;
    } else if (!first) {
        peek_error(Code::expected_list_comma_or_end);
        return -1;
    }
    first = false;
    if (c >= 0 && c != ']') return 1;
    peek_error(c == ']' ? Code::trailing_comma : Code::eof_value);
    return -1;
}

bool Reader::end_sequence(bool ok) {
    ++remaining_depth_;
    const int c = skip_white();
    if (c == ']') {
        ++index_;
    } else if (c == ',') {
        ++index_;
        peek_error(skip_white() == ']' ? Code::trailing_comma : Code::trailing_characters);
    } else if (c < 0) {
        peek_error(Code::eof_list);
    } else {
        peek_error(Code::trailing_characters);
    }
    if (!ok || failed_) {
        place_pending();
        return false;
    }
    return true;
}

std::size_t find_field(const std::string_view* names, std::size_t count, std::string_view key) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] == key) return i;
    }
    return count;
}

bool Reader::finish() {
    if (failed_) return false;
    if (skip_white() >= 0) return peek_error(Code::trailing_characters);
    return true;
}

}  // namespace tessaro::json::detail
