// Mapping of a result row onto a described record, member by member in column order.
//
//   struct CustomerRow { uint32_t number; std::optional<std::string> name; bool active; };
//   TESSARO_RECORD(CustomerRow, (number, name, active))
//   Result<CustomerRow> customer = sql::row_to<CustomerRow>(row);
#pragma once
#include <boost/mp11/algorithm.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "sql/sql.hpp"

namespace tessaro::sql {

namespace detail {

// One column into one member, by the member's type: texts as they are (NULL is "" for a plain
// std::string), numbers by to_number, flags by to_flag, fractions by to_fraction; NULL gives
// nullopt for optional members and 0 / false for plain ones.
Result<void> read_column(const Value& value, std::optional<std::string>& member);
Result<void> read_column(const Value& value, std::string& member);
Result<void> read_column(const Value& value, std::optional<std::uint32_t>& member);
Result<void> read_column(const Value& value, std::uint32_t& member);
Result<void> read_column(const Value& value, std::optional<bool>& member);
Result<void> read_column(const Value& value, bool& member);
Result<void> read_column(const Value& value, std::optional<float>& member);
Result<void> read_column(const Value& value, float& member);

Error too_few_columns(std::size_t columns, std::size_t members);

}  // namespace detail

template <class R>
Result<R> row_to(const Row& row) {
    static_assert(json::Record<R>, "row_to needs a record declared with TESSARO_RECORD");
    using Members = boost::describe::describe_members<R, boost::describe::mod_public>;
    constexpr std::size_t count = boost::mp11::mp_size<Members>::value;
    if (row.size() < count) return std::unexpected(detail::too_few_columns(row.size(), count));

    R record{};
    Result<void> outcome;
    std::size_t column = 0;
    boost::mp11::mp_for_each<Members>([&](auto member) {
        if (outcome) outcome = detail::read_column(row[column], record.*member.pointer);
        ++column;
    });
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return record;
}

}  // namespace tessaro::sql
