// A process-wide mutex per key, for the life of the process. The keys are the tables the service
// locks, declared once with their order in sql/locked_tables.hpp: a key is a LockedTable, never a
// text, so no route can key a lock by a branch, an order or a spelling of its own. The table locks
// (sql/table_lock.hpp) queue the threads of one process on these in front of the database's lock;
// a result never depends on them, since other processes write to the same database.
//
//   auto number = sql::with_counter_lock(sql::LockedTable::nummernkreise, [&] { return work(); });
#pragma once
#include <mutex>
#include <utility>

#include "sql/locked_tables.hpp"

namespace tessaro::sql {

// The mutex of one key.
std::mutex& counter_mutex(LockedTable key);

// Runs f while no other thread of the process holds the same key; returns what f returns.
template <class F>
decltype(auto) with_counter_lock(LockedTable key, F&& f) {
    const std::lock_guard lock(counter_mutex(key));
    return std::forward<F>(f)();
}

}  // namespace tessaro::sql
