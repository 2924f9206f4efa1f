#include "sql/counter_lock.hpp"

#include <map>
#include <memory>
#include <string>

namespace tessaro::sql {

std::mutex& counter_mutex(std::string_view key) {
    // Never destroyed: a request may still hold a lock while the process ends.
    static auto* const guard = new std::mutex;
    static auto* const locks = new std::map<std::string, std::unique_ptr<std::mutex>, std::less<>>;
    const std::lock_guard hold(*guard);
    auto found = locks->find(key);
    if (found == locks->end()) found = locks->emplace(std::string(key), std::make_unique<std::mutex>()).first;
    return *found->second;
}

}  // namespace tessaro::sql
