// Kept connections (db_keep_connections): idle connections held for the next statement or session
// instead of being closed (internal to the database access).
//
// Without db_keep_connections (or with "0") every statement and session connects and disconnects
// on its own, as the database access always does. With N, a connection that ends as a new one
// would begin (its last statement succeeded, no transaction is open, nothing of unknown effect
// ran) is kept, up to N idle ones; the next statement or session takes the one idle the shortest
// time, after making sure it is alive. An idle one is closed after db_keep_seconds (default 60),
// all of them when the connection string changes. A statement is sent once, on whatever
// connection it got: a failure on a kept connection is the statement's failure.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>

#include "sql/connection.hpp"

namespace tessaro::sql {

// The settings of a configuration; an error names a member that is not a whole number.
[[nodiscard]] Result<KeepSettings> keep_settings(const ApiConfig& config);

// Whether the connection may come from, and go back to, the kept ones.
enum class Reuse { allowed, never };

// A connection for a statement or session: with Reuse::allowed and connections kept, an idle one
// for this connection string that is not dead (dead ones are closed), else a new one.
[[nodiscard]] Result<std::unique_ptr<Connection>> acquire(const ApiConfig& config, Reuse reuse);

// The statement or session on `connection` is done: kept when it may be and is as new, and fewer
// than db_keep_connections are idle; closed otherwise.
void release(std::unique_ptr<Connection> connection);

// Run statement on a connection got by acquire(config, reuse).
[[nodiscard]] Result<Rows> run_with(const ApiConfig& config, const Statement& statement, Reuse reuse);

}  // namespace tessaro::sql
