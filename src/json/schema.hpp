// JSON Schemas (draft 2020-12, as OpenAPI 3.1 uses them) derived from described records, for the
// document of the interface. Records become named components referenced by "$ref", with the
// descriptions of TESSARO_RECORD_DOC; each member that is not itself a record carries an example
// taken from the examples of the routes (the first non-null value seen for it).
//
//   json::SchemaSet set;
//   json::collect_examples(set, decoded_example);  // every example first
//   std::string data = json::schema_of<std::vector<GetProcessResponse>>(set, json::Use::response);
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

    // The example of member `index` of the record identified by `record`: the first value given,
    // or a later one when that was null.
    void example(const void* record, std::size_t index, std::string value) {
        auto [it, inserted] = examples_.try_emplace({record, index}, value);
        if (!inserted && it->second == "null") it->second = std::move(value);
    }
    const std::string* example_of(const void* record, std::size_t index) const {
        auto it = examples_.find({record, index});
        return it == examples_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, std::string> components_;
    std::map<std::pair<const void*, std::size_t>, std::string> examples_;
};

namespace detail {

template <class T>
struct no_schema : std::false_type {};

// One identity per record type (two records may share a wire name).
template <class T>
inline constexpr char record_key = 0;

template <class T>
inline constexpr bool is_vector = false;
template <class T>
inline constexpr bool is_vector<std::vector<T>> = true;

template <class T>
inline constexpr bool holds_record = Record<T>;
template <class T>
inline constexpr bool holds_record<std::optional<T>> = holds_record<T>;
template <class T>
inline constexpr bool holds_record<std::vector<T>> = holds_record<T>;

// `schema` (an object's text) with further members.
inline std::string with(const std::string& schema, const std::string& members) {
    if (members.empty()) return schema;
    return schema.substr(0, schema.size() - 1) + (schema.size() > 2 ? "," : "") + members + "}";
}

template <class T>
std::string schema_text(SchemaSet& set, Use use);

template <DocumentedRecord T>
std::string member_schemas(SchemaSet& set, Use use, std::string& required) {
    std::string properties;
    std::size_t index = 0;
    boost::mp11::mp_for_each<members_of<T>>([&](auto member) {
        using M = std::remove_cvref_t<decltype(std::declval<T&>().*member.pointer)>;
        const std::string name = encode(member_name(member.name));
        const MemberDoc doc = member_docs(static_cast<const T*>(nullptr))[index];
        std::string notes;
        if (!doc.label.empty()) notes += R"("title":)" + encode(doc.label) + ",";
        notes += R"("description":)" + encode(doc.text);
        if constexpr (!holds_record<M>) {
            if (const std::string* example = set.example_of(&record_key<T>, index))
                notes += std::string(notes.empty() ? "" : ",") + R"("examples":[)" + *example + "]";
        }
        properties += (properties.empty() ? "" : ",") + name + ":" + with(schema_text<M>(set, use), notes);
        if (use == Use::response || !is_optional<M>) required += (required.empty() ? "" : ",") + name;
        ++index;
    });
    return properties;
}

template <class T>
std::string schema_text(SchemaSet& set, Use use) {
    if constexpr (Record<T>) {
        static_assert(DocumentedRecord<T>, "a record of the interface is described with TESSARO_RECORD_DOC");
        std::string required;
        const std::string properties = member_schemas<T>(set, use, required);
        std::string schema = R"({"type":"object","description":)" + encode(record_doc(static_cast<const T*>(nullptr)));
        schema += R"(,"properties":{)" + properties + "}";
        if (!required.empty()) schema += R"(,"required":[)" + required + "]";
        if (use == Use::response) schema += R"(,"additionalProperties":false)";
        schema += "}";
        return set.add(name_of<T>(), schema);
    } else if constexpr (std::is_same_v<T, bool>) {
        return R"({"type":"boolean"})";
    } else if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
        return R"({"type":"null"})";
    } else if constexpr (std::is_same_v<T, float>) {
        return R"({"type":"number","format":"float"})";
    } else if constexpr (std::is_same_v<T, double>) {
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
        const std::string value = schema_text<typename T::value_type>(set, use);
        // A scalar that may be null: its type with "null" beside it.
        if (value.starts_with(R"({"type":")") && !value.starts_with(R"({"type":"object")") &&
            !value.starts_with(R"({"type":"array")")) {
            const std::size_t end = value.find('"', 9);
            return R"({"type":[)" + value.substr(8, end - 7) + R"(,"null"])" + value.substr(end + 1);
        }
        return R"({"anyOf":[)" + value + R"(,{"type":"null"}]})";
    } else if constexpr (is_string_map<T>) {
        return R"({"type":"object","additionalProperties":)" + schema_text<typename T::mapped_type>(set, use) + "}";
    } else if constexpr (requires { typename T::value_type; } &&
                         std::is_same_v<T, std::vector<typename T::value_type>>) {
        return R"({"type":"array","items":)" + schema_text<typename T::value_type>(set, use) + "}";
    } else {
        static_assert(no_schema<T>::value, "no schema for this type");
    }
}

// Remembers the value of every member of every record in `value` as that member's example.
template <class T>
void collect(SchemaSet& set, const T& value) {
    if constexpr (Record<T>) {
        std::size_t index = 0;
        boost::mp11::mp_for_each<members_of<T>>([&](auto member) {
            const auto& v = value.*member.pointer;
            using M = std::remove_cvref_t<decltype(v)>;
            if constexpr (!holds_record<M>) set.example(&record_key<T>, index, encode(v));
            collect(set, v);
            ++index;
        });
    } else if constexpr (is_optional<T>) {
        if (value) collect(set, *value);
    } else if constexpr (is_string_map<T>) {
        for (const auto& [key, element] : value) collect(set, element);
    } else if constexpr (is_vector<T>) {
        for (const auto& element : value) collect(set, element);
    }
}

}  // namespace detail

// Takes the members' examples from one example value (before any schema is made).
template <class T>
void collect_examples(SchemaSet& set, const T& value) {
    detail::collect(set, value);
}

// The schema of T as JSON text: a "$ref" for records, inline for everything else.
template <class T>
std::string schema_of(SchemaSet& set, Use use) {
    return detail::schema_text<std::remove_cvref_t<T>>(set, use);
}

}  // namespace tessaro::json
