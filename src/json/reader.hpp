// The JSON reader: a byte scanner that decodes straight into values and reports failures with
// the texts and positions clients know ("missing field `x` at line 1 column 2").
//
// The templates in codec.hpp walk the described members of a record and call these functions;
// all scanning, number parsing, unescaping and diagnostics live in reader.cpp.
//
// Every function returns false on failure and then leaves the reader failed: the first failure
// is kept and later calls do not replace it. Failures that are found while looking at a value
// (invalid type, missing field, ...) are placed where the enclosing value ends, the way the
// standard reader places them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace tessaro::json::detail {

class Reader {
public:
    explicit Reader(std::string_view text) noexcept : data_(text.data()), size_(text.size()) {}

    // Scalars.
    bool read_string(std::string& out);
    // A string that refers to the text where it holds it without escapes (see Text).
    bool read_text(Text& out);
    bool read_bool(bool& out);
    bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected);
    bool read_signed(std::int64_t& out, std::int64_t min, std::int64_t max, std::string_view expected);
    bool read_float(float& out);
    bool read_double(double& out);
    // Any JSON value, syntax-checked and kept as its text (without surrounding white space).
    bool read_raw(std::string& out);
    // For optional values: consumes a null and sets is_null, or leaves the value in place.
    bool read_null(bool& is_null);

    // Records: an object, or an array holding the members by position.
    enum class Form { object, array, failed };
    Form begin_record(std::string_view record_name);
    // Object members: 1 when a key was read (see key()), 0 at the closing brace, -1 on failure.
    int next_key(bool& first);
    std::string_view key() const noexcept { return key_; }
    bool member_colon();
    bool skip_value();
    // Closes the object; places a pending failure of its members (pass ok = false then).
    bool end_object(bool ok);

    // Arrays: begin_sequence checks for '['; next_element is 1 when an element follows,
    // 0 at the closing bracket, -1 on failure.
    bool begin_sequence();
    int next_element(bool& first);
    bool end_sequence(bool ok);

    // Failures of the record as a whole (always return false).
    bool missing_field(std::string_view name);
    bool duplicate_field(std::string_view name);
    bool invalid_length(std::size_t length, std::string_view record_name, std::size_t members);

    // After the top-level value: only white space may follow.
    bool finish();

    bool failed() const noexcept { return failed_; }
    // "<description> at line L column C".
    std::string message() const;

    // Internal: syntax failure kinds and scanned numbers.
    enum class Code : unsigned char;
    struct Number;

private:
    int peek() const noexcept { return index_ < size_ ? static_cast<unsigned char>(data_[index_]) : -1; }
    int peek_or_nul() const noexcept { return index_ < size_ ? static_cast<unsigned char>(data_[index_]) : 0; }
    int skip_white() noexcept;

    bool fail_at(Code code, std::size_t at);
    bool error(Code code);
    bool peek_error(Code code);
    bool data_error(std::string text);
    void place_pending() noexcept;

    bool parse_ident(const char* rest);
    bool parse_integer(bool positive, Number& n);
    bool parse_number(bool positive, std::uint64_t significand, Number& n);
    bool parse_decimal(bool positive, std::uint64_t significand, std::int32_t exponent, double& out);
    bool parse_decimal_overflow(bool positive, std::uint64_t significand, std::int32_t exponent, double& out);
    bool parse_exponent(bool positive, std::uint64_t significand, std::int32_t starting_exp, double& out);
    bool parse_exponent_overflow(bool positive, bool zero_significand, bool positive_exp, double& out);
    bool parse_long_integer(bool positive, std::uint64_t significand, double& out);
    bool f64_from_parts(bool positive, std::uint64_t significand, std::int32_t exponent, double& out);
    bool read_number(Number& n, std::string_view expected);

    bool parse_str(std::string_view& out);
    bool parse_escape();
    bool decode_hex_escape(std::uint16_t& out);
    bool ignore_str();
    bool ignore_escape();
    bool ignore_integer();
    bool ignore_decimal();
    bool ignore_exponent();

    bool invalid_type(std::string_view expected);

    const char* data_;
    std::size_t size_;
    std::size_t index_ = 0;
    int remaining_depth_ = 128;
    std::string scratch_;
    std::string frames_;
    std::string_view key_;

    bool failed_ = false;
    bool placed_ = false;
    std::size_t error_at_ = 0;
    std::string error_;
};

// Index of key in names[0..count), or count when it is not there.
std::size_t find_field(const std::string_view* names, std::size_t count, std::string_view key) noexcept;

}  // namespace tessaro::json::detail
