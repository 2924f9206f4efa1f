// Records are plain structs described once; decoding, encoding and row mapping derive from it.
//
//   struct LoginRequest { std::string username; std::string password; uint32_t branch; };
//   TESSARO_RECORD(LoginRequest, (username, password, branch))
//
// The JSON name of a member is its C++ name without a trailing '_' (delete_ is "delete").
#pragma once
#include <boost/describe.hpp>
#include <string>
#include <string_view>

// Declares the members of Name in order, and its name for diagnostics ("struct LoginRequest").
// Use at namespace scope, after the struct.
#define TESSARO_RECORD(Name, Members)        \
    BOOST_DESCRIBE_STRUCT(Name, (), Members) \
    [[maybe_unused]] constexpr std::string_view record_name(const Name*) { return #Name; }

namespace tessaro::json {

// A free-form JSON value kept as its text (already valid JSON when encoded).
struct Raw {
    std::string text;
    bool operator==(const Raw&) const = default;
};

// The JSON name of a described member.
constexpr std::string_view member_name(std::string_view cpp_name) {
    if (!cpp_name.empty() && cpp_name.back() == '_') cpp_name.remove_suffix(1);
    return cpp_name;
}

template <class T>
concept Record = boost::describe::has_describe_members<T>::value;

}  // namespace tessaro::json
