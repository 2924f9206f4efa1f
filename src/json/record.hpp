// Records are plain structs described once; decoding, encoding and row mapping derive from it.
//
//   struct LoginRequest { std::string username; std::string password; uint32_t branch; };
//   TESSARO_RECORD(LoginRequest, (username, password, branch))
//
// The JSON name of a member is its C++ name without a trailing '_' (delete_ is "delete").
// The description must name every member of the struct, in declared order: a member left out
// would silently vanish from JSON and shift every later column of a row, so it does not compile.
//
// Records that are part of the interface are described with a line on what they are and one on
// each member, beside the member's name, so that the document of the interface, the input-form
// descriptions of /endpoints and the code name the same members:
//
//   TESSARO_RECORD_DOC(LoginRequest, "An employee signing in for a branch.",
//       (username, "Login name of the employee: `Mitarbeiter.NAME`."),
//       (password, "..."),
//       (branch, "..."))
//
// A member may carry a German label for input forms before its description:
//   (sector, "Bereich", "Area of the record the follow-up is about: `Wiedervorlagen.Bereich`.")
#pragma once
#include <array>
#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/pfr/core.hpp>
#include <boost/preprocessor/cat.hpp>
#include <boost/preprocessor/punctuation/comma_if.hpp>
#include <boost/preprocessor/seq/for_each_i.hpp>
#include <boost/preprocessor/seq/size.hpp>
#include <boost/preprocessor/tuple/elem.hpp>
#include <boost/preprocessor/tuple/size.hpp>
#include <boost/preprocessor/variadic/to_seq.hpp>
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

// The described record with its description and one (name, [label,] description) per member.
#define TESSARO_RECORD_DOC(Name, Doc, ...) TESSARO_RECORD_DOC_AS(Name, #Name, Doc, __VA_ARGS__)

#define TESSARO_RECORD_DOC_AS(Name, WireName, Doc, ...)                                             \
    TESSARO_RECORD_AS(Name, WireName, TESSARO_DETAIL_NAMES(BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__)))  \
    [[maybe_unused]] constexpr std::string_view record_doc(const Name*) { return Doc; }             \
    [[maybe_unused]] constexpr std::array<::tessaro::json::MemberDoc,                               \
                                          BOOST_PP_SEQ_SIZE(BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__))> \
    member_docs(const Name*) {                                                                      \
        return {{TESSARO_DETAIL_DOCS(BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__))}};                      \
    }

#define TESSARO_DETAIL_NAME(r, data, i, member) BOOST_PP_COMMA_IF(i) BOOST_PP_TUPLE_ELEM(0, member)
#define TESSARO_DETAIL_NAMES(seq) (BOOST_PP_SEQ_FOR_EACH_I(TESSARO_DETAIL_NAME, ~, seq))
#define TESSARO_DETAIL_DOC_2(name, text) \
    ::tessaro::json::MemberDoc { {}, text }
#define TESSARO_DETAIL_DOC_3(name, label, text) \
    ::tessaro::json::MemberDoc { label, text }
#define TESSARO_DETAIL_DOC(r, data, i, member) \
    BOOST_PP_COMMA_IF(i) BOOST_PP_CAT(TESSARO_DETAIL_DOC_, BOOST_PP_TUPLE_SIZE(member)) member
#define TESSARO_DETAIL_DOCS(seq) BOOST_PP_SEQ_FOR_EACH_I(TESSARO_DETAIL_DOC, ~, seq)

namespace tessaro::json {

// What a member is in the business system (its column, its unit or form), and its German label
// where input forms show it.
struct MemberDoc {
    std::string_view label;
    std::string_view text;
};

// A free-form JSON value kept as its text (already valid JSON when encoded).
struct Raw {
    std::string text;
    bool operator==(const Raw&) const = default;
};

// A string member read without a copy where the request's text holds it as it is (without escapes):
// it then refers to that text, which must outlive it (a handler's request record does: the body
// stays until the handler returns), so that a large value (a file's base64 text) is not held twice.
// A string with escapes is held unescaped.
class Text {
public:
    Text() = default;
    explicit Text(std::string held) : held_(std::move(held)), own_(true) {}
    static Text borrowed(std::string_view text) {
        Text borrowed;
        borrowed.view_ = text;
        return borrowed;
    }
    std::string_view view() const { return own_ ? std::string_view(held_) : view_; }
    operator std::string_view() const { return view(); }
    bool operator==(const Text& other) const { return view() == other.view(); }

private:
    std::string_view view_;
    std::string held_;
    bool own_ = false;
};

// The JSON name of a described member.
constexpr std::string_view member_name(std::string_view cpp_name) {
    if (!cpp_name.empty() && cpp_name.back() == '_') cpp_name.remove_suffix(1);
    return cpp_name;
}

template <class T>
concept Record = boost::describe::has_describe_members<T>::value;

// A record described with TESSARO_RECORD_DOC.
template <class T>
concept DocumentedRecord = Record<T> && requires(const T* r) {
    record_doc(r);
    member_docs(r);
};

}  // namespace tessaro::json
