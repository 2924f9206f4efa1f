#include "sql/next_number.hpp"

#include <limits>

#include "sql/columns.hpp"

namespace tessaro::sql {

namespace {

// The row's conditions, the table's name in brackets before each column (or none).
Where row_of(const NumberRange& range, bool bracketed) {
    const std::string table(table_name(range.table));
    Where where;
    for (const auto& [column, value] : range.row) {
        std::string condition;
        if (bracketed) {
            condition += '[';
            condition += table;
            condition += "].[";
            condition += column;
            condition += ']';
        } else {
            condition += column;
        }
        condition += " = ";
        condition += value;
        where.condition(condition);
    }
    return where;
}

}  // namespace

Result<std::uint32_t> next_number(const std::optional<std::uint32_t>& highest, std::uint32_t first,
                                  std::string_view exhausted) {
    if (!highest) return first;
    if (*highest == std::numeric_limits<std::uint32_t>::max()) return internal(std::string(exhausted));
    return *highest + 1;
}

Statement read_last(const NumberRange& range) {
    const std::string table(table_name(range.table));
    return row_of(range, true).statement("SELECT [" + table + "].[Wert] From [" + table + "] WHERE ");
}

Statement write_last(const NumberRange& range, std::uint32_t number) {
    const std::string table(table_name(range.table));
    Columns set;
    if (range.plain_write) return std::move(set.number("Wert", number)).update(table, row_of(range, false));
    return std::move(set.number("[" + table + "].[Wert]", number)).update("[" + table + "]", row_of(range, true));
}

}  // namespace tessaro::sql
