// The JSON writer: compact or two-space indented output, standard escaping, floating-point
// numbers in their shortest round-trip form. The templates in codec.hpp drive it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro::json::detail {

// Shortest text that reads back to the same value: 1.0, 0.1, 1e20, 1.5e-7 (finite values only).
void append_shortest(std::string& out, double value);
void append_shortest(std::string& out, float value);

// value as a JSON string literal: quotes, `"` and `\` escaped, control characters as \n \r \t
// \b \f or \u00XX; everything else (also non-ASCII UTF-8) unchanged.
void append_quoted(std::string& out, std::string_view value);

class Writer {
public:
    Writer(std::string& out, bool indented) noexcept : out_(out), indented_(indented) {}

    void null() { out_ += "null"; }
    void boolean(bool value) { out_ += value ? "true" : "false"; }
    void unsigned_number(std::uint64_t value);
    void signed_number(std::int64_t value);
    void number(float value);   // null when not finite
    void number(double value);  // null when not finite
    void string(std::string_view value) { append_quoted(out_, value); }
    void raw(std::string_view json) { out_ += json; }

    void begin_object();
    void key(std::string_view name);  // before each member's value
    void end_object();
    void begin_array();
    void element();  // before each element
    void end_array();

private:
    void next_item();
    void close(char bracket);

    std::string& out_;
    bool indented_;
    bool first_ = true;
    unsigned depth_ = 0;
};

}  // namespace tessaro::json::detail
