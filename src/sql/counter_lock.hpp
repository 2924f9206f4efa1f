// A process-wide mutex per key, made at first use and kept for the life of the process. The table
// locks (sql/table_lock.hpp) queue the threads of one process on these in front of the database's
// lock; a result never depends on them, since other processes write to the same database.
//
//   auto number = sql::with_counter_lock("table/Nummernkreise", [&] { return work(); });
#pragma once
#include <mutex>
#include <string_view>
#include <utility>

namespace tessaro::sql {

// The mutex of one key ("table/Nummernkreise").
std::mutex& counter_mutex(std::string_view key);

// Runs f while no other thread of the process holds the same key; returns what f returns.
template <class F>
decltype(auto) with_counter_lock(std::string_view key, F&& f) {
    const std::lock_guard lock(counter_mutex(key));
    return std::forward<F>(f)();
}

}  // namespace tessaro::sql
