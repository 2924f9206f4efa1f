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
#include <vector>

#include "json/record.hpp"
#include "sql/sql.hpp"

namespace tessaro::sql {

namespace detail {

// One column into one member, by the member's type: texts as they are (NULL is "" for a plain
// std::string), numbers by to_number, flags by to_flag, fractions by to_fraction; NULL gives
// nullopt for optional members and 0 / false for plain ones.
[[nodiscard]] Result<void> read_column(const Value& value, std::optional<std::string>& member);
[[nodiscard]] Result<void> read_column(const Value& value, std::string& member);
[[nodiscard]] Result<void> read_column(const Value& value, std::optional<std::uint32_t>& member);
[[nodiscard]] Result<void> read_column(const Value& value, std::uint32_t& member);
[[nodiscard]] Result<void> read_column(const Value& value, std::optional<bool>& member);
[[nodiscard]] Result<void> read_column(const Value& value, bool& member);
[[nodiscard]] Result<void> read_column(const Value& value, std::optional<float>& member);
[[nodiscard]] Result<void> read_column(const Value& value, float& member);

// "Zu wenige Spalten: n statt m" / "Zu viele Spalten: n statt m".
Error column_count_mismatch(std::size_t columns, std::size_t members);

}  // namespace detail

// Passed to row_to / rows_to where a statement reads, on purpose, columns after those that the
// record carries (e.g. a key it orders by); without it the column count must match exactly.
struct ExtraColumns {};
inline constexpr ExtraColumns extra_columns_allowed{};

template <class R>
[[nodiscard]] Result<R> row_to(const Row& row, ExtraColumns) {
    static_assert(json::Record<R>, "row_to needs a record declared with TESSARO_RECORD");
    using Members = boost::describe::describe_members<R, boost::describe::mod_public>;
    constexpr std::size_t count = boost::mp11::mp_size<Members>::value;
    if (row.size() < count) return std::unexpected(detail::column_count_mismatch(row.size(), count));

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

// The row as the record, one column per member in declared order; a row with more or fewer
// columns than the record has members is an error (a statement and its record have drifted).
template <class R>
[[nodiscard]] Result<R> row_to(const Row& row) {
    constexpr std::size_t count =
        boost::mp11::mp_size<boost::describe::describe_members<R, boost::describe::mod_public>>::value;
    if (row.size() != count) return std::unexpected(detail::column_count_mismatch(row.size(), count));
    return row_to<R>(row, extra_columns_allowed);
}

// Every row as the record, in the order of the rows; the first row that fails ends it.
template <class R, class... Opt>
[[nodiscard]] Result<std::vector<R>> rows_to(const Rows& rows, Opt... opt) {
    std::vector<R> records;
    records.reserve(rows.size());
    for (const Row& row : rows) {
        auto record = row_to<R>(row, opt...);
        if (!record) return std::unexpected(std::move(record.error()));
        records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace tessaro::sql
