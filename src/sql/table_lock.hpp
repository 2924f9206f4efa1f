// Writes under exclusive table locks, on one session:
//   BEGIN TRANSACTION / LOCK TABLE t IN EXCLUSIVE MODE for each table, in the order of
//   LockedTable / the reads, the computation and the writes (the caller's work) / COMMIT.
// The database lock is what serialises the writers: other service processes and the business
// system's own clients write to the same database. A failing step ends the sequence: nothing more
// is sent (no COMMIT, no ROLLBACK) and the database discards the transaction when the session
// closes, so nothing of the request stays written.
//
// In front of the database lock the threads of this process queue on a mutex per table, so that
// one thread per table and process waits inside the database; no result depends on that queue.
//
//   auto number = sql::with_table_locks({sql::LockedTable::wv_zusatz}, [&](sql::Session& session)
//                                       -> Result<uint32_t> {
//       auto rows = session.execute({"SELECT MAX(WVZusatzNr) FROM WVZusatz"});
//       ...
//       return next;
//   });
#pragma once
#include <initializer_list>
#include <mutex>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/locked_tables.hpp"
#include "sql/sql.hpp"

namespace tessaro::sql {

// Sends BEGIN TRANSACTION. A route's writes go between begin and commit on one session; a failing
// step ends the sequence (no COMMIT, no ROLLBACK) and the database discards the open transaction
// when the session closes, so nothing of the request stays written.
[[nodiscard]] Result<void> begin(Session& session);
// Sends BEGIN TRANSACTION and LOCK TABLE <table> IN EXCLUSIVE MODE for each table, in the order of
// LockedTable whatever the order given.
[[nodiscard]] Result<void> begin_and_lock(Session& session, std::initializer_list<LockedTable> tables);
// Sends COMMIT.
[[nodiscard]] Result<void> commit(Session& session);

// The writes of a route sent together on one session: BEGIN TRANSACTION, the statements in order,
// COMMIT. A failing statement ends the sequence as above.
[[nodiscard]] Result<void> write_in_transaction(Session& session, std::span<const Statement> writes);

// The first column of the first row as a number: nullopt without a row or for NULL (an empty table).
[[nodiscard]] Result<std::optional<std::uint32_t>> single_number(const Rows& rows);

// The threads of this process that lock the same tables, one after another: holds the process's
// mutex of each table, taken in the order of LockedTable.
class TableQueue {
public:
    explicit TableQueue(std::initializer_list<LockedTable> tables);

private:
    std::vector<std::unique_lock<std::mutex>> held_;
};

namespace detail {
template <class F>
auto locked_sequence(Session& session, std::initializer_list<LockedTable> tables, F&& work)
    -> std::invoke_result_t<F, Session&> {
    if (auto locked = begin_and_lock(session, tables); !locked) return std::unexpected(std::move(locked.error()));
    auto outcome = std::forward<F>(work)(session);
    if (!outcome) return outcome;
    if (auto committed = commit(session); !committed) return std::unexpected(std::move(committed.error()));
    return outcome;
}
}  // namespace detail

// The locked sequence on an open session. work(Session&) returns a Result; its value is the
// outcome once COMMIT has succeeded.
template <class F>
auto with_table_locks(Session& session, std::initializer_list<LockedTable> tables, F&& work)
    -> std::invoke_result_t<F, Session&> {
    const TableQueue queue(tables);
    return detail::locked_sequence(session, tables, std::forward<F>(work));
}

// The whole sequence: opens a session (configuration read afresh), runs it, closes the session
// (and with it a transaction a failure left open) before the next thread of the queue goes on.
template <class F>
auto with_table_locks(std::initializer_list<LockedTable> tables, F&& work) -> std::invoke_result_t<F, Session&> {
    const TableQueue queue(tables);
    auto session = Session::open();
    if (!session) return std::unexpected(std::move(session.error()));
    return detail::locked_sequence(*session, tables, std::forward<F>(work));
}

}  // namespace tessaro::sql
