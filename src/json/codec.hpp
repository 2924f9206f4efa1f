// The templates that connect described records to the reader and writer. They only walk the
// members; everything else happens in reader.cpp and writer.cpp. Include json.hpp instead.
#pragma once
#include <boost/describe.hpp>
#include <boost/mp11.hpp>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"

namespace tessaro::json::detail {

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class T>
using members_of = boost::describe::describe_members<T, boost::describe::mod_public>;

template <template <class...> class L, class... D>
constexpr std::array<std::string_view, sizeof...(D)> names_of(L<D...>) {
    return {member_name(D::name)...};
}

// The JSON names of a record's members, in declared order.
template <Record T>
inline constexpr auto field_names = names_of(members_of<T>{});

template <Record T>
constexpr std::string_view name_of() {
    return record_name(static_cast<const T*>(nullptr));
}

// ---- decoding ----------------------------------------------------------------------------

template <class T>
struct unsupported : std::false_type {};

template <class T>
bool read_value(Reader& r, T& out);

template <Record T>
bool read_members(Reader& r, T& out) {
    using L = members_of<T>;
    constexpr std::size_t count = boost::mp11::mp_size<L>::value;
    constexpr const auto& names = field_names<T>;
    std::array<bool, count> seen{};
    bool first = true;
    for (;;) {
        const int next = r.next_key(first);
        if (next < 0) return false;
        if (next == 0) break;
        const std::size_t i = find_field(names.data(), count, r.key());
        if (i == count) {
            if (!r.member_colon() || !r.skip_value()) return false;
            continue;
        }
        if (seen[i]) return r.duplicate_field(names[i]);
        seen[i] = true;
        if (!r.member_colon()) return false;
        if constexpr (count > 0) {
            const bool ok = boost::mp11::mp_with_index<count>(i, [&](auto I) {
                using D = boost::mp11::mp_at_c<L, decltype(I)::value>;
                return read_value(r, out.*D::pointer);
            });
            if (!ok) return false;
        }
    }
    // Absent members: optional ones are empty, the first required one is an error.
    bool ok = true;
    boost::mp11::mp_for_each<boost::mp11::mp_iota_c<count>>([&](auto I) {
        using D = boost::mp11::mp_at_c<L, decltype(I)::value>;
        if (!ok || seen[I]) return;
        auto& member = out.*D::pointer;
        if constexpr (is_optional<std::remove_cvref_t<decltype(member)>>)
            member.reset();
        else
            ok = r.missing_field(names[I]);
    });
    return ok;
}

// The array form: the members by position.
template <Record T>
bool read_elements(Reader& r, T& out) {
    using L = members_of<T>;
    constexpr std::size_t count = boost::mp11::mp_size<L>::value;
    bool ok = true;
    bool first = true;
    std::size_t index = 0;
    boost::mp11::mp_for_each<L>([&](auto D) {
        if (!ok) return;
        const int next = r.next_element(first);
        if (next <= 0) {
            ok = next == 0 ? r.invalid_length(index, name_of<T>(), count) : false;
            return;
        }
        ok = read_value(r, out.*D.pointer);
        ++index;
    });
    return ok;
}

template <class T>
bool read_value(Reader& r, T& out) {
    if constexpr (Record<T>) {
        const auto form = r.begin_record(name_of<T>());
        if (form == Reader::Form::object) return r.end_object(read_members(r, out));
        if (form == Reader::Form::array) return r.end_sequence(read_elements(r, out));
        return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return r.read_string(out);
    } else if constexpr (std::is_same_v<T, Text>) {
        return r.read_text(out);
    } else if constexpr (std::is_same_v<T, bool>) {
        return r.read_bool(out);
    } else if constexpr (std::is_same_v<T, float>) {
        return r.read_float(out);
    } else if constexpr (std::is_same_v<T, double>) {
        return r.read_double(out);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && sizeof(T) <= 8) {
        constexpr std::string_view name = sizeof(T) == 1   ? "u8"
                                          : sizeof(T) == 2 ? "u16"
                                          : sizeof(T) == 4 ? "u32"
                                                           : "u64";
        std::uint64_t v;
        if (!r.read_unsigned(v, std::numeric_limits<T>::max(), name)) return false;
        out = static_cast<T>(v);
        return true;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= 8) {
        constexpr std::string_view name = sizeof(T) == 1   ? "i8"
                                          : sizeof(T) == 2 ? "i16"
                                          : sizeof(T) == 4 ? "i32"
                                                           : "i64";
        std::int64_t v;
        if (!r.read_signed(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), name)) return false;
        out = static_cast<T>(v);
        return true;
    } else if constexpr (std::is_same_v<T, Raw>) {
        return r.read_raw(out.text);
    } else if constexpr (is_optional<T>) {
        bool is_null;
        if (!r.read_null(is_null)) return false;
        if (is_null) {
            out.reset();
            return true;
        }
        return read_value(r, out.emplace());
    } else if constexpr (requires { typename T::value_type; } &&
                         std::is_same_v<T, std::vector<typename T::value_type>>) {
        if (!r.begin_sequence()) return false;
        out.clear();
        bool ok = true;
        bool first = true;
        for (;;) {
            const int next = r.next_element(first);
            if (next <= 0) {
                ok = next == 0;
                break;
            }
            if (!read_value(r, out.emplace_back())) {
                ok = false;
                break;
            }
        }
        return r.end_sequence(ok);
    } else {
        static_assert(unsupported<T>::value, "no JSON decoding for this type");
        return false;
    }
}

// Decodes one value that must make up the whole text; on failure error holds the diagnostic.
template <class T>
bool decode_into(std::string_view text, T& out, std::string& error) {
    Reader r(text);
    if (read_value(r, out) && r.finish()) return true;
    error = r.message();
    return false;
}

// ---- encoding ----------------------------------------------------------------------------

template <class T>
void write_value(Writer& w, const T& value);

template <class T>
inline constexpr bool is_string_map = false;
template <class V, class C, class A>
inline constexpr bool is_string_map<std::map<std::string, V, C, A>> = true;

template <class T>
void write_value(Writer& w, const T& value) {
    if constexpr (Record<T>) {
        w.begin_object();
        boost::mp11::mp_for_each<members_of<T>>([&](auto D) {
            w.key(member_name(D.name));
            write_value(w, value.*D.pointer);
        });
        w.end_object();
    } else if constexpr (std::is_same_v<T, bool>) {
        w.boolean(value);
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        w.number(value);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        w.unsigned_number(value);
    } else if constexpr (std::is_integral_v<T>) {
        w.signed_number(value);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (value)
            w.string(value);
        else
            w.null();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        w.string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
        w.null();
    } else if constexpr (std::is_same_v<T, Raw>) {
        w.raw(value.text);
    } else if constexpr (is_optional<T>) {
        if (value)
            write_value(w, *value);
        else
            w.null();
    } else if constexpr (is_string_map<T>) {
        w.begin_object();
        for (const auto& [k, v] : value) {
            w.key(k);
            write_value(w, v);
        }
        w.end_object();
    } else if constexpr (requires { typename T::value_type; } &&
                         std::is_same_v<T, std::vector<typename T::value_type>>) {
        w.begin_array();
        for (const auto& element : value) {
            w.element();
            write_value(w, element);
        }
        w.end_array();
    } else {
        static_assert(unsupported<T>::value, "no JSON encoding for this type");
    }
}

}  // namespace tessaro::json::detail
