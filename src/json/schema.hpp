// JSON Schemas (draft 2020-12, as OpenAPI 3.1 uses them) derived from described records, for the
// document of the interface. Records become named components referenced by "$ref".
//
//   json::SchemaSet set;
//   std::string data = json::schema_of<std::vector<GetProcessResponse>>(set, json::Use::response);
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace tessaro::json {

// Requests: members that are not optional are required, unknown members are allowed (ignored).
// Responses: every member is always written, and no other.
enum class Use { request, response };

// The named component schemas of one document.
class SchemaSet {
public:
    // Registers `schema` under `name` and returns the reference to it; a different schema under a
    // name already taken gets the name with a number appended.
    std::string add(std::string_view name, const std::string& schema) {
        std::string key(name);
        for (int n = 2;; ++n) {
            auto [it, inserted] = components_.try_emplace(key, schema);
            if (inserted || it->second == schema) break;
            key = std::string(name) + std::to_string(n);
        }
        return R"({"$ref":"#/components/schemas/)" + key + R"("})";
    }
    const std::map<std::string, std::string>& components() const { return components_; }

private:
    std::map<std::string, std::string> components_;
};

namespace detail {

template <class T>
struct no_schema : std::false_type {};

template <class T>
std::string schema_text(SchemaSet& set, Use use) {
    if constexpr (Record<T>) {
        std::string properties, required;
        boost::mp11::mp_for_each<members_of<T>>([&](auto member) {
            using M = std::remove_cvref_t<decltype(std::declval<T&>().*member.pointer)>;
            const std::string name = encode(member_name(member.name));
            properties += (properties.empty() ? "" : ",") + name + ":" + schema_text<M>(set, use);
            if (use == Use::response || !is_optional<M>) required += (required.empty() ? "" : ",") + name;
        });
        std::string schema = R"({"type":"object","properties":{)" + properties + "}";
        if (!required.empty()) schema += R"(,"required":[)" + required + "]";
        if (use == Use::response) schema += R"(,"additionalProperties":false)";
        schema += "}";
        return set.add(name_of<T>(), schema);
    } else if constexpr (std::is_same_v<T, bool>) {
        return R"({"type":"boolean"})";
    } else if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
        return R"({"type":"null"})";
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        return R"({"type":"number"})";
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return R"({"type":"integer","minimum":0,"maximum":4294967295})";
    } else if constexpr (std::is_integral_v<T>) {
        return R"({"type":"integer"})";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return R"({"type":"string"})";
    } else if constexpr (std::is_same_v<T, Raw>) {
        return "{}";
    } else if constexpr (is_optional<T>) {
        return R"({"anyOf":[)" + schema_text<typename T::value_type>(set, use) + R"(,{"type":"null"}]})";
    } else if constexpr (is_string_map<T>) {
        return R"({"type":"object","additionalProperties":)" + schema_text<typename T::mapped_type>(set, use) + "}";
    } else if constexpr (requires { typename T::value_type; } &&
                         std::is_same_v<T, std::vector<typename T::value_type>>) {
        return R"({"type":"array","items":)" + schema_text<typename T::value_type>(set, use) + "}";
    } else {
        static_assert(no_schema<T>::value, "no schema for this type");
    }
}

}  // namespace detail

// The schema of T as JSON text: a "$ref" for records, inline for everything else.
template <class T>
std::string schema_of(SchemaSet& set, Use use) {
    return detail::schema_text<std::remove_cvref_t<T>>(set, use);
}

}  // namespace tessaro::json
