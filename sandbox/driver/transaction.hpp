// The business database's transaction commands on an SQLite connection: BEGIN TRANSACTION,
// LOCK TABLE ... IN EXCLUSIVE MODE, COMMIT, ROLLBACK and the end of a session. Only SQLite and the
// sandbox's own rules here, no ODBC: every front end over a sandbox file carries out these
// commands through this one place.
//
// What a session sees:
// - BEGIN TRANSACTION starts a transaction and takes no lock. Its first statement begins SQLite's
//   transaction as a deferred one: reads take no lock (WAL: they read the last committed state), a
//   write takes the database's write lock, waiting for it as LOCK TABLE does.
// - LOCK TABLE t IN EXCLUSIVE MODE takes the database's write lock at that point (BEGIN IMMEDIATE
//   when it is the transaction's first statement), waiting while another session, of this process
//   or another, holds it, for at most the session's busy time-out (then SQLITE_BUSY). The lock
//   covers the whole database, not only t, and lasts until COMMIT, ROLLBACK or the session's end.
// - A transaction that has read before it takes the write lock (a SELECT before LOCK TABLE or
//   before its first write) cannot wait for it: SQLite would let two such sessions wait for each
//   other, so it refuses the upgrade at once when another session holds the lock or has committed
//   since that read. The sandbox reports this as the business database reports a deadlock victim
//   (40001, 1205): the transaction has written nothing and should be run again. Routes take their
//   locks before their reads and never meet it.
#pragma once
#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::sandbox {

struct Transaction {
    int depth = 0;         // nesting of BEGIN TRANSACTION; COMMIT ends the outermost
    bool pending = false;  // begun, but SQLite's transaction starts with the next statement
};

// A step that failed. Without a sqlstate it is SQLite's failure `code`, whose text the connection
// holds (sqlite3_errmsg); otherwise a refusal of the business database's own, with its SQLSTATE,
// message number and text.
struct TransactionError {
    int code = SQLITE_ERROR;
    std::string sqlstate;
    int native = 0;
    std::string message;
};
using Step = std::optional<TransactionError>;

// BEGIN TRANSACTION (also nested).
void begin_transaction(Transaction& t);
// COMMIT: the outermost commits the SQLite transaction; without a transaction nothing happens.
[[nodiscard]] Step commit_transaction(Transaction& t, sqlite3* db);
// ROLLBACK: discards the whole transaction, however deep.
[[nodiscard]] Step rollback_transaction(Transaction& t, sqlite3* db);
// The end of the session: an open transaction is discarded.
void end_session(Transaction& t, sqlite3* db);

// LOCK TABLE `table` IN EXCLUSIVE MODE, `table` as the statement names it (checked to exist).
// Outside a transaction: refused with 25000 / 12302.
[[nodiscard]] Step lock_table(Transaction& t, sqlite3* db, std::string_view table);

// Before a statement of SQL runs: begins a pending transaction's SQLite transaction. Pass what it
// returns to statement_failure should the statement fail.
struct BeforeStatement {
    Step failure;
    int txn_state = SQLITE_TXN_NONE;  // the connection's state just before the statement
};
[[nodiscard]] BeforeStatement before_statement(Transaction& t, sqlite3* db);

// How a statement that failed with SQLite's `code` is reported: a write that could not take the
// write lock because its transaction had read before is the deadlock (see above); every other
// failure is SQLite's own.
[[nodiscard]] TransactionError statement_failure(sqlite3* db, int code, const BeforeStatement& before);

}  // namespace tessaro::sandbox
