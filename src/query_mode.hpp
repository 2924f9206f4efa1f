// Query mode: run the SQL statements of a file once and write one result file per statement.
#pragma once
#include <string>

namespace tessaro {

// The process exit status.
int run_query_mode(const std::string& input, const std::string& output);

}  // namespace tessaro
