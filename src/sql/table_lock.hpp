// Number allocation under an exclusive table lock, on one session:
//   BEGIN TRANSACTION / LOCK TABLE t IN EXCLUSIVE MODE / the select of the highest key and the
//   inserts (the caller's work) / COMMIT.
// A failing step ends the sequence: nothing more is sent (no COMMIT, no ROLLBACK) and the
// database discards the transaction when the session closes.
//
//   auto number = sql::with_table_lock("WVZusatz", [&](sql::Session& session) -> Result<uint32_t> {
//       auto rows = session.execute({"SELECT MAX(WVZusatzNr) + 1 FROM WVZusatz"});
//       ...
//       return next;
//   });
#pragma once
#include <string_view>
#include <type_traits>
#include <utility>

#include "sql/sql.hpp"

namespace tessaro::sql {

// Sends BEGIN TRANSACTION. A route's writes go between begin and commit on one session; a failing
// step ends the sequence (no COMMIT, no ROLLBACK) and the database discards the open transaction
// when the session closes, so nothing of the request stays written.
[[nodiscard]] Result<void> begin(Session& session);
// Sends BEGIN TRANSACTION and LOCK TABLE <table> IN EXCLUSIVE MODE.
[[nodiscard]] Result<void> begin_and_lock(Session& session, std::string_view table);
// Sends COMMIT.
[[nodiscard]] Result<void> commit(Session& session);

// The first column of the first row as a number: nullopt without a row or for NULL (an empty table).
[[nodiscard]] Result<std::optional<std::uint32_t>> single_number(const Rows& rows);

// The locked sequence on an open session. work(Session&) returns a Result; its value is the
// outcome once COMMIT has succeeded.
template <class F>
auto with_table_lock(Session& session, std::string_view table, F&& work) -> std::invoke_result_t<F, Session&> {
    if (auto locked = begin_and_lock(session, table); !locked) return std::unexpected(std::move(locked.error()));
    auto outcome = std::forward<F>(work)(session);
    if (!outcome) return outcome;
    if (auto committed = commit(session); !committed) return std::unexpected(std::move(committed.error()));
    return outcome;
}

// The whole sequence: opens a session (configuration read afresh), runs it, closes the session.
template <class F>
auto with_table_lock(std::string_view table, F&& work) -> std::invoke_result_t<F, Session&> {
    auto session = Session::open();
    if (!session) return std::unexpected(std::move(session.error()));
    return with_table_lock(*session, table, std::forward<F>(work));
}

}  // namespace tessaro::sql
