#include "values.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

namespace tessaro::tds {
namespace {

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The number in parentheses after the type name ("VARCHAR(40)" gives 40, "NUMERIC(10,2)" 10),
// and the second one (2).
std::pair<int, int> type_arguments(std::string_view declared) {
    const auto open = declared.find('(');
    if (open == std::string_view::npos) return {-1, -1};
    int first = -1;
    int second = -1;
    const char* p = declared.data() + open + 1;
    const char* end = declared.data() + declared.size();
    while (p < end && *p == ' ') ++p;
    p = std::from_chars(p, end, first).ptr;
    while (p < end && (*p == ' ' || *p == ',')) ++p;
    std::from_chars(p, end, second);
    return {first, second};
}

std::optional<std::int64_t> parse_integer(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, err] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || err != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
}

std::optional<double> parse_double(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    const auto [end, err] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || err != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A decimal text (sign, digits, optional point and digits) as a whole number of 10^-scale units,
// rounded half away from zero; nothing when it is not such a text or needs more than 38 digits.
std::optional<__int128> parse_scaled(std::string_view t, int scale) {
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    const auto point = t.find('.');
    const std::string_view whole = t.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : t.substr(point + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    const auto digits = [](std::string_view s) {
        return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction)) return std::nullopt;
    __int128 value = 0;
    int count = 0;
    const auto add = [&](char c) {
        value = value * 10 + (c - '0');
        if (value != 0) ++count;
    };
    for (char c : whole) add(c);
    for (int i = 0; i < scale; ++i)
        add(i < static_cast<int>(fraction.size()) ? fraction[static_cast<std::size_t>(i)] : '0');
    if (static_cast<int>(fraction.size()) > scale && fraction[static_cast<std::size_t>(scale)] >= '5') ++value;
    if (count > 38) return std::nullopt;
    return negative ? -value : value;
}

// Days from 1900-01-01 to the civil date (proleptic Gregorian).
std::int64_t days_since_1900(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468 + 25567;
}

struct DateTime {
    std::int32_t days = 0;
    std::uint32_t ticks = 0;  // 1/300 seconds
    bool has_time = false;
};

// "YYYY-MM-DD", optionally followed by a blank or 'T' and "HH:MM", ":SS" and ".fff" (up to six
// digits); the range the business database's DATETIME holds (1753 to 9999).
std::optional<DateTime> parse_datetime(std::string_view t) {
    const auto number = [&](std::size_t at, std::size_t n) -> int {
        if (t.size() < at + n) return -1;
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 1753 || month < 1 || month > 12 || day < 1 || t[4] != '-' || t[7] != '-') return std::nullopt;
    static constexpr int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > month_days[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
    DateTime out;
    out.days =
        static_cast<std::int32_t>(days_since_1900(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
    if (t.size() == 10) return out;
    if (t[10] != ' ' && t[10] != 'T') return std::nullopt;
    const int hour = number(11, 2), minute = number(14, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || t.size() < 16 || t[13] != ':') return std::nullopt;
    int second = 0;
    double fraction = 0;
    if (t.size() > 16) {
        if (t[16] != ':') return std::nullopt;
        second = number(17, 2);
        if (second < 0 || second > 59) return std::nullopt;
        if (t.size() > 19) {
            if (t[19] != '.' || t.size() == 20 || t.size() > 26) return std::nullopt;
            const int digits = number(20, t.size() - 20);
            if (digits < 0) return std::nullopt;
            fraction = digits / std::pow(10.0, static_cast<double>(t.size() - 20));
        }
    }
    const double seconds = hour * 3600.0 + minute * 60.0 + second + fraction;
    out.ticks = static_cast<std::uint32_t>(std::lround(seconds * 300.0));
    out.has_time = true;
    return out;
}

int numeric_bytes(int precision) {
    const int bits = static_cast<int>(std::ceil(precision * std::log2(10.0)));
    return (bits + 7) / 8 + 1;
}

// Whether every value of the column can be sent as `kind` with the format's arguments.
bool all_fit(Kind kind, const ColumnFormat& f, const std::vector<const Value*>& values) {
    for (const Value* v : values) {
        if (!v->text) continue;
        const std::string& t = *v->text;
        switch (kind) {
            case Kind::integer:
                if (!parse_integer(t)) return false;
                break;
            case Kind::bit:
                if (t != "0" && t != "1") return false;
                break;
            case Kind::floating:
                if (!parse_double(t)) return false;
                break;
            case Kind::money: {
                const auto scaled = parse_scaled(t, 4);
                if (!scaled || *scaled > INT64_MAX || *scaled < INT64_MIN) return false;
                break;
            }
            case Kind::numeric: {
                const auto scaled = parse_scaled(t, f.scale);
                if (!scaled) return false;
                __int128 limit = 1;
                for (int i = 0; i < f.precision; ++i) limit *= 10;
                if (*scaled >= limit || *scaled <= -limit) return false;
                break;
            }
            case Kind::datetime:
                if (!parse_datetime(t)) return false;
                break;
            case Kind::date:
                if (t.size() != 10 || !parse_datetime(t)) return false;
                break;
            case Kind::fixed_text:
                if (t.size() > f.length) return false;
                break;
            case Kind::text:
                break;
        }
    }
    return true;
}

// The kind a declared type asks for.
Kind declared_kind(std::string_view d, ColumnFormat& f) {
    const auto [first, second] = type_arguments(d);
    if (contains(d, "CHAR") && !contains(d, "VARCHAR") && first > 0 && first <= 255) {
        f.length = static_cast<std::uint32_t>(first);
        return Kind::fixed_text;
    }
    if (contains(d, "CHAR") || contains(d, "TEXT") || contains(d, "CLOB")) return Kind::text;
    if (d == "BIT") return Kind::bit;
    if (contains(d, "MONEY")) {
        f.length = contains(d, "SMALL") ? 4 : 8;
        return Kind::money;
    }
    if (contains(d, "DATETIME") || contains(d, "TIMESTAMP")) {
        f.length = contains(d, "SMALL") ? 4 : 8;
        return Kind::datetime;
    }
    if (d == "DATE") return Kind::date;
    if (contains(d, "INT")) {
        f.length = contains(d, "TINY") ? 1 : contains(d, "SMALL") ? 2 : contains(d, "BIG") ? 8 : 4;
        return Kind::integer;
    }
    if (contains(d, "NUMERIC") || contains(d, "DEC")) {
        f.precision = static_cast<std::uint8_t>(first > 0 && first <= 38 ? first : 18);
        f.scale = static_cast<std::uint8_t>(second >= 0 && second <= f.precision ? second : 0);
        return Kind::numeric;
    }
    if (contains(d, "REAL") || contains(d, "FLOA") || contains(d, "DOUB")) {
        f.length = 8;  // SQLite keeps REAL in double precision
        return Kind::floating;
    }
    return Kind::text;
}

// The kind an expression yields, from the storage classes of its values.
Kind expression_kind(const std::vector<const Value*>& values) {
    bool integer = false, floating = false, other = false;
    for (const Value* v : values) {
        if (!v->text) continue;
        integer |= v->storage == SQLITE_INTEGER;
        floating |= v->storage == SQLITE_FLOAT;
        other |= v->storage != SQLITE_INTEGER && v->storage != SQLITE_FLOAT;
    }
    if (other || (!integer && !floating)) return Kind::text;
    return floating ? Kind::floating : Kind::integer;
}

void finish(ColumnFormat& f, const std::vector<const Value*>& values) {
    switch (f.kind) {
        case Kind::integer: {
            std::int64_t low = 0, high = 0;
            for (const Value* v : values)
                if (v->text) {
                    const std::int64_t n = *parse_integer(*v->text);
                    low = std::min(low, n);
                    high = std::max(high, n);
                }
            const auto fits = [&](int bytes) {
                if (bytes == 1) return low >= 0 && high <= 255;  // TINYINT is unsigned
                if (bytes == 8) return true;
                const std::int64_t limit = std::int64_t{1} << (8 * bytes - 1);
                return low >= -limit && high < limit;
            };
            if (f.length == 0) f.length = 4;
            while (!fits(static_cast<int>(f.length))) f.length *= 2;
            f.type = DataType::intn;
            break;
        }
        case Kind::bit:
            f.type = DataType::bitn;
            f.length = 1;
            break;
        case Kind::floating:
            f.type = DataType::floatn;
            if (f.length != 4) f.length = 8;
            break;
        case Kind::money:
            f.type = DataType::moneyn;
            if (f.length == 4 && !all_fit(Kind::numeric, ColumnFormat{.precision = 10, .scale = 4}, values))
                f.length = 8;
            break;
        case Kind::numeric:
            f.type = DataType::numericn;
            f.length = static_cast<std::uint32_t>(numeric_bytes(f.precision));
            break;
        case Kind::datetime:
            f.type = DataType::datetimen;
            if (f.length == 0) f.length = 8;
            break;
        case Kind::date:
            f.type = DataType::daten;
            f.length = 4;
            break;
        case Kind::fixed_text:
            f.type = DataType::fixed_char;
            break;
        case Kind::text: {
            std::size_t longest = 1;
            for (const Value* v : values)
                if (v->text) longest = std::max(longest, v->text->size());
            f.type = longest <= 255 ? DataType::varchar : DataType::longchar;
            f.length = longest <= 255 ? 255 : static_cast<std::uint32_t>(std::max<std::size_t>(longest, 32768));
            break;
        }
    }
}

}  // namespace

ColumnFormat column_format(std::string name, std::string_view declared, const std::vector<const Value*>& values) {
    ColumnFormat f;
    f.name = std::move(name);
    Kind kind = declared.empty() ? expression_kind(values) : declared_kind(declared, f);
    // A value the declared type cannot carry (SQLite keeps whatever was written) demotes the
    // column to a kind that carries every value.
    if (!all_fit(kind, f, values)) {
        if (kind != Kind::text && kind != Kind::fixed_text && all_fit(Kind::integer, f, values) &&
            kind != Kind::floating && kind != Kind::money && kind != Kind::numeric)
            kind = Kind::integer;
        else if (kind != Kind::text && kind != Kind::fixed_text && kind != Kind::datetime && kind != Kind::date &&
                 all_fit(Kind::floating, f, values))
            kind = Kind::floating;
        else
            kind = Kind::text;
        f.length = 0;
    }
    f.kind = kind;
    finish(f, values);
    return f;
}

void write_format(Writer& out, const ColumnFormat& f) {
    out.text8(f.name);
    out.u8(0x20);  // NULL allowed
    out.u32(0);    // user type
    out.u8(static_cast<std::uint8_t>(f.type));
    if (f.type == DataType::longchar) {
        out.u32(f.length);
    } else {
        out.u8(static_cast<std::uint8_t>(f.length));
    }
    if (f.type == DataType::numericn) {
        out.u8(f.precision);
        out.u8(f.scale);
    }
    out.u8(0);  // no locale information
}

void write_value(Writer& out, const ColumnFormat& f, const std::optional<std::string>& text) {
    if (!text) {
        if (f.type == DataType::longchar)
            out.u32(0);
        else
            out.u8(0);
        return;
    }
    const std::string& t = *text;
    switch (f.kind) {
        case Kind::integer: {
            const std::int64_t n = *parse_integer(t);
            out.u8(static_cast<std::uint8_t>(f.length));
            if (f.length == 1) out.u8(static_cast<std::uint8_t>(n));
            if (f.length == 2) out.u16(static_cast<std::uint16_t>(n));
            if (f.length == 4) out.u32(static_cast<std::uint32_t>(n));
            if (f.length == 8) out.u64(static_cast<std::uint64_t>(n));
            return;
        }
        case Kind::bit:
            out.u8(1);
            out.u8(t == "1" ? 1 : 0);
            return;
        case Kind::floating:
            out.u8(static_cast<std::uint8_t>(f.length));
            if (f.length == 4)
                out.u32(std::bit_cast<std::uint32_t>(static_cast<float>(*parse_double(t))));
            else
                out.u64(std::bit_cast<std::uint64_t>(*parse_double(t)));
            return;
        case Kind::money: {
            const auto scaled = static_cast<std::int64_t>(*parse_scaled(t, 4));
            out.u8(static_cast<std::uint8_t>(f.length));
            if (f.length == 4) {
                out.u32(static_cast<std::uint32_t>(scaled));
            } else {
                out.u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(scaled) >> 32));
                out.u32(static_cast<std::uint32_t>(scaled));
            }
            return;
        }
        case Kind::numeric: {
            const __int128 scaled = *parse_scaled(t, f.scale);
            auto magnitude = static_cast<unsigned __int128>(scaled < 0 ? -scaled : scaled);
            const std::size_t n = f.length - 1;
            std::string digits(n, '\0');
            for (std::size_t i = n; i-- > 0;) {
                digits[i] = static_cast<char>(static_cast<std::uint8_t>(magnitude & 0xff));
                magnitude >>= 8;
            }
            out.u8(static_cast<std::uint8_t>(f.length));
            out.u8(scaled < 0 ? 1 : 0);
            out.bytes(digits);
            return;
        }
        case Kind::datetime: {
            const DateTime dt = *parse_datetime(t);
            out.u8(static_cast<std::uint8_t>(f.length));
            if (f.length == 4) {  // SMALLDATETIME: days and minutes
                out.u16(static_cast<std::uint16_t>(dt.days));
                out.u16(static_cast<std::uint16_t>((dt.ticks + 9000) / 18000));
            } else {
                out.u32(static_cast<std::uint32_t>(dt.days));
                out.u32(dt.ticks);
            }
            return;
        }
        case Kind::date:
            out.u8(4);
            out.u32(static_cast<std::uint32_t>(parse_datetime(t)->days));
            return;
        case Kind::fixed_text: {
            std::string padded = t;
            padded.resize(f.length, ' ');
            out.u8(static_cast<std::uint8_t>(padded.size()));
            out.bytes(padded);
            return;
        }
        case Kind::text: {
            // The business database keeps an empty text as one blank (a length of 0 means NULL).
            const std::string_view value = t.empty() ? std::string_view(" ") : std::string_view(t);
            if (f.type == DataType::longchar)
                out.u32(static_cast<std::uint32_t>(value.size()));
            else
                out.u8(static_cast<std::uint8_t>(value.size()));
            out.bytes(value);
            return;
        }
    }
}

}  // namespace tessaro::tds
