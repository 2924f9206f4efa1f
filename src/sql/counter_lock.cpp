#include "sql/counter_lock.hpp"

#include <array>
#include <cstddef>

namespace tessaro::sql {

std::mutex& counter_mutex(LockedTable key) {
    // Never destroyed: a request may still hold a lock while the process ends.
    static auto* const locks = new std::array<std::mutex, locked_table_names.size()>;
    return (*locks)[static_cast<std::size_t>(key)];
}

}  // namespace tessaro::sql
