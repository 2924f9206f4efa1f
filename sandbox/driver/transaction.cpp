#include "transaction.hpp"

#include <string>

namespace tessaro::sandbox {
namespace {

// SQLite's own failure: its text is the connection's error message.
TransactionError sqlite_failure(int code) { return {code, {}, 0, {}}; }

Step exec(sqlite3* db, const std::string& sql) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return std::nullopt;
    return sqlite_failure(rc);
}

TransactionError deadlock(int code) {
    return {code, "40001", 1205,
            "Your server command encountered a deadlock situation. Please re-run your command. (The transaction read "
            "before it took the write lock, and another session holds that lock or has committed since that read.)"};
}

bool busy(int code) { return (code & 0xff) == SQLITE_BUSY; }

}  // namespace

void begin_transaction(Transaction& t) {
    if (t.depth++ == 0) t.pending = true;
}

Step commit_transaction(Transaction& t, sqlite3* db) {
    if (t.depth == 0 || --t.depth > 0) return std::nullopt;
    t.pending = false;
    if (sqlite3_get_autocommit(db) != 0) return std::nullopt;
    return exec(db, "COMMIT");
}

Step rollback_transaction(Transaction& t, sqlite3* db) {
    t = Transaction{};
    if (sqlite3_get_autocommit(db) != 0) return std::nullopt;
    return exec(db, "ROLLBACK");
}

void end_session(Transaction& t, sqlite3* db) {
    t = Transaction{};
    if (db != nullptr && sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Step lock_table(Transaction& t, sqlite3* db, std::string_view table) {
    if (t.depth == 0)
        return TransactionError{SQLITE_ERROR, "25000", 12302,
                                "You must be in a transaction to use the LOCK TABLE command."};
    const std::string name(table);
    sqlite3_stmt* probe = nullptr;
    const int rc = sqlite3_prepare_v2(db, ("SELECT 1 FROM " + name + " LIMIT 0").c_str(), -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) return sqlite_failure(rc);
    if (t.pending) {
        // The transaction's first statement: SQLite's transaction starts with the write lock,
        // waiting for it (busy time-out) while another session holds it.
        if (sqlite3_get_autocommit(db) != 0) {
            if (auto failed = exec(db, "BEGIN IMMEDIATE")) return failed;
        }
        t.pending = false;
        return std::nullopt;
    }
    const int state = sqlite3_txn_state(db, "main");
    if (state == SQLITE_TXN_WRITE) return std::nullopt;
    // A statement ran before: a write that changes nothing takes the lock (waiting for it when
    // nothing was read; refused at once when something was).
    auto failed = exec(db, "DELETE FROM " + name + " WHERE 0");
    if (failed && busy(failed->code) && state == SQLITE_TXN_READ) return deadlock(failed->code);
    return failed;
}

BeforeStatement before_statement(Transaction& t, sqlite3* db) {
    BeforeStatement before;
    if (t.pending) {
        if (sqlite3_get_autocommit(db) != 0) before.failure = exec(db, "BEGIN");
        if (before.failure) return before;
        t.pending = false;
    }
    before.txn_state = sqlite3_txn_state(db, "main");
    return before;
}

TransactionError statement_failure(sqlite3* db, int code, const BeforeStatement& before) {
    if (busy(code) && before.txn_state == SQLITE_TXN_READ && sqlite3_get_autocommit(db) == 0) return deadlock(code);
    return sqlite_failure(code);
}

}  // namespace tessaro::sandbox
