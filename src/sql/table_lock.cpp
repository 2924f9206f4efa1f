#include "sql/table_lock.hpp"

#include <algorithm>
#include <string>

namespace tessaro::sql {

Result<void> begin(Session& session) {
    if (auto begun = session.execute({"BEGIN TRANSACTION"}); !begun) return std::unexpected(std::move(begun.error()));
    return {};
}

Result<void> begin_and_lock(Session& session, std::string_view table) {
    // The table name goes into the text: only a plain identifier is taken.
    const bool plain = !table.empty() && std::ranges::all_of(table, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!plain) return fail("Ungültiger Tabellenname: \"" + std::string(table) + "\"");
    if (auto begun = begin(session); !begun) return begun;
    auto locked = session.execute({"LOCK TABLE " + std::string(table) + " IN EXCLUSIVE MODE"});
    if (!locked) return std::unexpected(std::move(locked.error()));
    return {};
}

Result<void> commit(Session& session) {
    if (auto committed = session.execute({"COMMIT"}); !committed) return std::unexpected(std::move(committed.error()));
    return {};
}

Result<std::optional<std::uint32_t>> single_number(const Rows& rows) {
    if (rows.empty() || rows.front().empty()) return std::nullopt;
    return to_number(rows.front().front());
}

}  // namespace tessaro::sql
