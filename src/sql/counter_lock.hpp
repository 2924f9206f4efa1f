// Serialises the number allocations that have no table lock in the database (number ranges,
// protocol numbers, running numbers): a process-wide lock per counter key, held from reading the
// counter to writing its next value back.
//
//   auto number = sql::with_counter_lock("Nummernkreise/13", [&] { return next_customer_number(); });
#pragma once
#include <mutex>
#include <string_view>
#include <utility>

namespace tessaro::sql {

// The lock of one counter key ("Nummernkreise/13", "AuftragPosWW/order/4711"). Made at first use
// and kept for the life of the process.
std::mutex& counter_mutex(std::string_view key);

// Runs f while no other thread of the process holds the same counter key; returns what f returns.
template <class F>
decltype(auto) with_counter_lock(std::string_view key, F&& f) {
    const std::lock_guard lock(counter_mutex(key));
    return std::forward<F>(f)();
}

}  // namespace tessaro::sql
