// Query mode: run the SQL statements of a file once and write one result file per statement.
#pragma once
#include <string>

namespace tessaro {

// Runs the statements of `input` (split at every ';') one by one, each on its own connection,
// and writes the result of statement i to <output up to its last '.'>_i.txt. Stops after the
// first failing statement (its error file written) or the first file that cannot be written.
// Returns the process exit status: 0, also after a logged failure; 1 when the input file
// exists but cannot be read as UTF-8 text.
int run_query_mode(const std::string& input, const std::string& output);

}  // namespace tessaro
