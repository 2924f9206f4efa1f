// Records are plain structs described once; decoding, encoding and row mapping derive from it.
//
//   struct LoginRequest { std::string username; std::string password; uint32_t branch; };
//   TESSARO_RECORD(LoginRequest, (username, password, branch))
//
// The JSON name of a member is its C++ name without a trailing '_' (delete_ is "delete").
// The description must name every member of the struct, in declared order: a member left out
// would silently vanish from JSON and shift every later column of a row, so it does not compile.
#pragma once
#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/pfr/core.hpp>
#include <string>
#include <string_view>

// Declares the members of Name in order; its wire name (in diagnostics such as "expected struct
// LoginRequest") is its C++ name. Use at namespace scope, after the struct.
#define TESSARO_RECORD(Name, Members) TESSARO_RECORD_AS(Name, #Name, Members)

// The same with a wire name given apart from the C++ name: two routes may answer records of one
// wire name with different members.
#define TESSARO_RECORD_AS(Name, WireName, Members)                                                             \
    BOOST_DESCRIBE_STRUCT(Name, (), Members)                                                                   \
    static_assert(                                                                                             \
        boost::pfr::tuple_size_v<Name> ==                                                                      \
            boost::mp11::mp_size<boost::describe::describe_members<Name, boost::describe::mod_public>>::value, \
        "TESSARO_RECORD must name every member of " #Name);                                                    \
    [[maybe_unused]] constexpr std::string_view record_name(const Name*) { return WireName; }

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
