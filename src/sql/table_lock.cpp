#include "sql/table_lock.hpp"

#include <algorithm>
#include <string>

#include "sql/counter_lock.hpp"

namespace tessaro::sql {

namespace {

// The tables given, each once, in the order of LockedTable.
std::vector<LockedTable> in_lock_order(std::initializer_list<LockedTable> tables) {
    std::vector<LockedTable> ordered(tables);
    std::ranges::sort(ordered);
    const auto [first, last] = std::ranges::unique(ordered);
    ordered.erase(first, last);
    return ordered;
}

}  // namespace

Result<void> begin(Session& session) {
    if (auto begun = session.execute({"BEGIN TRANSACTION"}); !begun) return std::unexpected(std::move(begun.error()));
    return {};
}

Result<void> begin_and_lock(Session& session, std::initializer_list<LockedTable> tables) {
    if (auto begun = begin(session); !begun) return begun;
    for (const LockedTable table : in_lock_order(tables)) {
        auto locked = session.execute({"LOCK TABLE " + std::string(table_name(table)) + " IN EXCLUSIVE MODE"});
        if (!locked) return std::unexpected(std::move(locked.error()));
    }
    return {};
}

Result<void> commit(Session& session) {
    if (auto committed = session.execute({"COMMIT"}); !committed) return std::unexpected(std::move(committed.error()));
    return {};
}

Result<void> write_in_transaction(Session& session, std::span<const Statement> writes) {
    if (auto begun = begin(session); !begun) return begun;
    for (const auto& statement : writes)
        if (auto written = session.execute(statement); !written) return std::unexpected(std::move(written.error()));
    return commit(session);
}

Result<std::optional<std::uint32_t>> single_number(const Rows& rows) {
    if (rows.empty() || rows.front().empty()) return std::nullopt;
    return to_number(rows.front().front());
}

TableQueue::TableQueue(std::initializer_list<LockedTable> tables) {
    for (const LockedTable table : in_lock_order(tables)) held_.emplace_back(counter_mutex(table));
}

}  // namespace tessaro::sql
