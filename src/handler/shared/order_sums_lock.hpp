// The lock over an order's sums: every route that reads an order's positions and writes the sums
// of its header (or the positions) back locks the positions' table from before the read to the
// COMMIT, so no two writers of an order's sums interleave, in this process or another.
//
//   sql::with_table_locks({order_sums_table}, [&](sql::Session& session) { ... });
#pragma once
#include "sql/locked_tables.hpp"

namespace tessaro::handler {

inline constexpr sql::LockedTable order_sums_table = sql::LockedTable::auftragsposition;

}  // namespace tessaro::handler
