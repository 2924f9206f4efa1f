// Descriptions of request records for building input forms, derived from their descriptions:
// each member as a leaf {name, type_name, desc}, a member that is itself a record as a group
// {name, desc, params}. The labels are the German ones of the record's description
// (TESSARO_RECORD_DOC), which every member of such a record must carry:
//
//   std::vector<json::Raw> params = json::params_of<InsertWvRequest>();
#pragma once
#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace tessaro::json {

struct ParamLeaf {
    std::string name;
    std::string type_name;
    std::string desc;
};
TESSARO_RECORD(ParamLeaf, (name, type_name, desc))

struct ParamGroup {
    std::string name;
    std::string desc;
    std::vector<Raw> params;
};
TESSARO_RECORD(ParamGroup, (name, desc, params))

namespace detail {

template <class T>
struct unlabelled_type : std::false_type {};

// The spelling clients display for a member type.
template <class T>
constexpr std::string_view type_name() {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Text>)
        return "string";
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return "u32";
    else if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, std::optional<std::string>>)
        return "string?";
    else if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>)
        return "u32?";
    else if constexpr (std::is_same_v<T, std::optional<bool>>)
        return "bool?";
    else
        static_assert(unlabelled_type<T>::value, "no type name for this member type");
}

// Every member of R carries a label.
template <DocumentedRecord R>
constexpr bool labelled() {
    for (const MemberDoc& doc : member_docs(static_cast<const R*>(nullptr)))
        if (doc.label.empty()) return false;
    return true;
}

}  // namespace detail

// The parameter descriptions of R's members in declared order, as JSON texts.
template <DocumentedRecord R>
std::vector<Raw> params_of() {
    using Members = boost::describe::describe_members<R, boost::describe::mod_public>;
    static_assert(detail::labelled<R>(), "every member of a record described for input forms needs a label");
    constexpr auto docs = member_docs(static_cast<const R*>(nullptr));
    std::vector<Raw> params;
    std::size_t index = 0;
    boost::mp11::mp_for_each<Members>([&](auto member) {
        using M = std::remove_cvref_t<decltype(std::declval<R&>().*member.pointer)>;
        const std::string name(member_name(member.name));
        const std::string desc(docs[index++].label);
        if constexpr (Record<M>)
            params.push_back({encode(ParamGroup{name, desc, params_of<M>()})});
        else
            params.push_back({encode(ParamLeaf{name, std::string(detail::type_name<M>()), desc})});
    });
    return params;
}

}  // namespace tessaro::json
