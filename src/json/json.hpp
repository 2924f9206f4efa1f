// JSON for described records: decoding with the diagnostics clients know, compact and indented
// encoding.
//
//   struct LoginRequest { std::string username; std::string password; uint32_t branch; };
//   TESSARO_RECORD(LoginRequest, (username, password, branch))
//
//   auto request = json::decode<LoginRequest>(body);  // or the error text, e.g.
//                                                      // "missing field `branch` at line 1 column 31"
//   std::string text = json::encode(response);         // {"success":true,"message":null,...}
//
// Decoding: members in any order, unknown members skipped (but syntax-checked), std::optional
// members may be absent or null, all others required, duplicates refused, integers must fit
// the member type. A record may also be given as an array of its members in declared order.
// Member types: std::string, bool, integers, float, double, json::Raw, std::optional and
// std::vector of these, nested records.
//
// Encoding: members in declared order and always present (empty optionals as null). Also
// std::string_view, const char*, std::nullptr_t, std::map<std::string, T>; json::Raw is written
// as it stands; floating-point values in their shortest form, non-finite ones as null.
#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/record.hpp"

namespace tessaro::json {

// The decoded value, or the full diagnostic "<description> at line L column C".
template <class T>
std::expected<T, std::string> decode(std::string_view text) {
    std::expected<T, std::string> result;
    std::string error;
    if (!detail::decode_into(text, *result, error)) return std::unexpected(std::move(error));
    return result;
}

// Appends the compact form of value to out.
template <class T>
void encode(std::string& out, const T& value) {
    detail::Writer writer(out, false);
    detail::write_value(writer, value);
}

template <class T>
std::string encode(const T& value) {
    std::string out;
    encode(out, value);
    return out;
}

// Two-space indented form, one member per line, no newline at the end.
template <class T>
std::string encode_indented(const T& value) {
    std::string out;
    detail::Writer writer(out, true);
    detail::write_value(writer, value);
    return out;
}

}  // namespace tessaro::json
