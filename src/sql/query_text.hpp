// The text rules shared by the query mode and /execute_query: how a statement list is split,
// how column values are shown, and how result files are named and filled.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "sql/sql.hpp"

namespace tessaro::query {

// The statements of `text`: split at every ';' (quotes and comments are not looked at), pieces
// of length zero skipped, every other piece unchanged (blanks and line breaks included).
// The views point into `text`.
std::vector<std::string_view> split_statements(std::string_view text);

// A column text as shown to the user: ".5" becomes "0.5" (a leading '.' followed by a digit
// gets a '0' in front); every other text stays as it is.
std::string value_text(std::string value);
// value_text applied to every text of the rows; NULL stays NULL.
void apply_value_text(sql::Rows& rows);

// The output path up to its last '.', anywhere in the path ("out.txt" -> "out",
// "dir.v2/out" -> "dir"); empty when there is no '.'.
std::string output_base(std::string_view output);
// base + "_" + index + ".txt"
std::string result_file_name(std::string_view base, std::size_t index);

// The result file of a statement: one line per row, the values (value texts, NULL as "NULL")
// joined with " | ", each line ended by '\n'; "OK" when there are no rows.
std::string result_file_content(const sql::Rows& rows);
// The result file of a failed statement: "Fehler bei query: " and the error text.
std::string error_file_content(const Error& error);

}  // namespace tessaro::query
