// The next number of a counter, and the number ranges of the business database: a row of
// Nummernkreise or FilialNummernkreise whose Wert is the last number given out. Read, computed and
// written back under the lock of the range's table (sql/table_lock.hpp), so that no two writers of
// any process give out the same number.
//
//   const sql::NumberRange range = sql::customer_numbers();
//   ASSIGN_OR_RETURN(auto rows, session.execute(sql::read_last(range)));
//   ASSIGN_OR_RETURN(auto last, sql::single_number(rows));
//   ASSIGN_OR_RETURN(auto number, sql::next_number(last, 1, "Nummernkreis 13 (Kunden) ist erschöpft"));
//   ... the row with the number ...
//   RETURN_IF_ERROR(session.execute(sql::write_last(range, number)));
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"
#include "sql/locked_tables.hpp"
#include "sql/sql.hpp"

namespace tessaro::sql {

// The number after `highest`, the highest (or last) number given out; `first` when none has been
// given out yet (no row, or NULL). A counter at the last unsigned 32-bit number has no next one:
// the failure `exhausted` (status 500) ends the request before anything is written.
[[nodiscard]] Result<std::uint32_t> next_number(const std::optional<std::uint32_t>& highest, std::uint32_t first,
                                                std::string_view exhausted);

// One row of the number ranges.
struct NumberRange {
    LockedTable table;  // LockedTable::nummernkreise or LockedTable::filial_nummernkreise
    // The row: its columns with their values as the statements write them ("LfdNr", "13").
    std::vector<std::pair<std::string_view, std::string>> row;
    // The UPDATE names the table and its columns without brackets ("UPDATE Nummernkreise SET Wert = ...").
    bool plain_write = false;
};

// "SELECT [T].[Wert] From [T] WHERE [T].[c] = v"
[[nodiscard]] Statement read_last(const NumberRange& range);
// "UPDATE [T] SET [T].[Wert] = <number> WHERE [T].[c] = v" (or unbracketed with plain_write).
[[nodiscard]] Statement write_last(const NumberRange& range, std::uint32_t number);

}  // namespace tessaro::sql
