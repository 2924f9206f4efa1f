#pragma once
#include <string_view>
#include <vector>

#include "error.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

// One entry per statement run, in order: its rows, each a list of value texts or null.
using QueryResults = std::vector<sql::Rows>;

// POST /execute_query: runs the statements of the body (split at every ';') one after another,
// each on its own connection. The first failing statement ends the request with its error;
// statements run before it keep their effects.
[[nodiscard]] Result<QueryResults> execute_query(std::string_view body);

}  // namespace tessaro::handler
