// Value helpers: column texts to numbers, flags and fractions; values to statement parts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <string>
#include <system_error>

#include "sql/sql.hpp"

namespace tessaro::sql {

namespace {

std::unexpected<Error> not_a_number(std::string_view text) {
    return fail("Ungültige Zahl: \"" + std::string(text) + "\"");
}

}  // namespace

Result<std::uint32_t> to_number(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return not_a_number(text);
    }
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size()) return not_a_number(text);
    return number;
}

Result<std::optional<std::uint32_t>> to_number(const Value& value) {
    if (!value) return std::nullopt;
    auto parsed = to_number(std::string_view(*value));
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return *parsed;
}

Result<float> to_fraction(std::string_view text) {
    std::string_view rest = text;
    // from_chars takes a leading '-' but no '+'.
    if (!rest.empty() && rest.front() == '+') {
        rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '-') return not_a_number(text);
    }
    if (rest.empty()) return not_a_number(text);
    float number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc{} || end != rest.data() + rest.size()) return not_a_number(text);
    return number;
}

Result<std::optional<float>> to_fraction(const Value& value) {
    if (!value) return std::nullopt;
    auto parsed = to_fraction(std::string_view(*value));
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return *parsed;
}

Result<bool> to_flag(std::string_view text) {
    auto number = to_number(text);
    if (!number) return std::unexpected(std::move(number.error()));
    return *number == 1;
}

Result<std::optional<bool>> to_flag(const Value& value) {
    if (!value) return std::nullopt;
    auto parsed = to_flag(std::string_view(*value));
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return *parsed;
}

Param optional_param(const std::optional<std::string>& value) {
    if (!value) return nullptr;
    return *value;
}

Param optional_param(const std::optional<std::uint32_t>& value) {
    if (!value) return nullptr;
    return static_cast<std::int64_t>(*value);
}

std::string now_text() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return std::string(text, length);
}

namespace {

// "NaN", "inf" and "-inf" for the values without digits; empty otherwise.
std::string non_finite(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return {};
}

}  // namespace

std::string shortest(float value) {
    if (!std::isfinite(value)) return non_finite(value);
    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02", then laid out positionally.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);

    std::string out;
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits += c;
    }
    const int point = exponent + 1;  // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

std::string two_decimals(float value) {
    if (!std::isfinite(value)) return non_finite(value);
    // The float converts to double exactly; to_chars rounds the exact value, ties to even.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, end);
}

float round_cents(float value) {
    const float cents = value * 100.0f;
    // From 2^24 on single precision has no integer resolution: x * 100 lands on an even integer
    // and dividing back moves the amount by cents. There the float holds no cents to round.
    if (!(std::fabs(cents) < 16777216.0f)) return value;
    return std::round(cents) / 100.0f;
}

namespace detail {

Result<void> read_column(const Value& value, std::optional<std::string>& member) {
    member = value;
    return {};
}

Result<void> read_column(const Value& value, std::string& member) {
    member = value.value_or(std::string());
    return {};
}

Result<void> read_column(const Value& value, std::optional<std::uint32_t>& member) {
    auto number = to_number(value);
    if (!number) return std::unexpected(std::move(number.error()));
    member = *number;
    return {};
}

Result<void> read_column(const Value& value, std::uint32_t& member) {
    auto number = to_number(value);
    if (!number) return std::unexpected(std::move(number.error()));
    member = number->value_or(0);
    return {};
}

Result<void> read_column(const Value& value, std::optional<bool>& member) {
    auto flag = to_flag(value);
    if (!flag) return std::unexpected(std::move(flag.error()));
    member = *flag;
    return {};
}

Result<void> read_column(const Value& value, bool& member) {
    auto flag = to_flag(value);
    if (!flag) return std::unexpected(std::move(flag.error()));
    member = flag->value_or(false);
    return {};
}

Result<void> read_column(const Value& value, std::optional<float>& member) {
    auto number = to_fraction(value);
    if (!number) return std::unexpected(std::move(number.error()));
    member = *number;
    return {};
}

Result<void> read_column(const Value& value, float& member) {
    auto number = to_fraction(value);
    if (!number) return std::unexpected(std::move(number.error()));
    member = number->value_or(0.0f);
    return {};
}

Error column_count_mismatch(std::size_t columns, std::size_t members) {
    return Error{std::string(columns < members ? "Zu wenige" : "Zu viele") + " Spalten: " + std::to_string(columns) +
                 " statt " + std::to_string(members)};
}

}  // namespace detail

}  // namespace tessaro::sql
