#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "driver.hpp"

namespace tessaro::sandbox {
namespace {

// Attributes of a connection string: key=value pairs separated by ';', a value in {braces} may
// hold ';' ('}}' stands for '}'). Keys compare without regard to case.
std::map<std::string, std::string> parse_attributes(std::string_view s) {
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t eq = s.find('=', i);
        if (eq == std::string_view::npos) break;
        std::string key;
        for (char c : s.substr(i, eq - i))
            if (!std::isspace(static_cast<unsigned char>(c)))
                key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        i = eq + 1;
        std::string value;
        if (i < s.size() && s[i] == '{') {
            ++i;
            while (i < s.size()) {
                if (s[i] == '}') {
                    if (i + 1 < s.size() && s[i + 1] == '}') {
                        value.push_back('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value.push_back(s[i++]);
            }
            const std::size_t semi = s.find(';', i);
            i = semi == std::string_view::npos ? s.size() : semi + 1;
        } else {
            const std::size_t semi = s.find(';', i);
            const std::size_t stop = semi == std::string_view::npos ? s.size() : semi;
            value = std::string(s.substr(i, stop - i));
            i = stop == s.size() ? stop : stop + 1;
        }
        if (!key.empty()) out[key] = value;
    }
    return out;
}

// getdate(): the current local time as the database writes it into text columns.
void getdate_function(sqlite3_context* context, int, sqlite3_value**) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    sqlite3_result_text(context, text, static_cast<int>(n), SQLITE_TRANSIENT);
}

// Whether a statement may leave something behind on its SQLite connection that a new
// connection would not have: settings (PRAGMA), attached files, temporary tables, views,
// indexes and triggers. Such a connection is closed at the end instead of kept.
int watch_statement(void* data, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
        case SQLITE_PRAGMA:
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
        case SQLITE_CREATE_TEMP_INDEX:
        case SQLITE_CREATE_TEMP_TABLE:
        case SQLITE_CREATE_TEMP_TRIGGER:
        case SQLITE_CREATE_TEMP_VIEW:
        case SQLITE_CREATE_VTABLE:
            static_cast<OpenDatabase*>(data)->reusable = false;
            break;
        default:
            break;
    }
    return SQLITE_OK;
}

// (The last connection to a file to close writes the write-ahead log back and removes it, by
// name; SQLite skips both when the file has been replaced under that name meanwhile.)
void close_database(OpenDatabase* open) {
    sqlite3_close_v2(open->db);
    delete open;
}

// The SQLite connections that no ODBC connection uses now, oldest first. At most `limit` are
// kept (as many as the service runs statements at once); the oldest goes first.
class IdleDatabases {
public:
    static constexpr std::size_t limit = 16;

    IdleDatabases() = default;
    IdleDatabases(const IdleDatabases&) = delete;
    IdleDatabases& operator=(const IdleDatabases&) = delete;
    // At the end of the process (or when the driver is unloaded) the connections close: the last
    // one to a file writes the write-ahead log back into it and removes the log.
    ~IdleDatabases() {
        std::vector<OpenDatabase*> all;
        {
            const std::lock_guard hold(mutex_);
            closed_ = true;
            all.swap(idle_);
        }
        for (OpenDatabase* open : all) close_database(open);
    }

    // An idle connection to the file `path` that is still the file it was opened on, or null.
    // Idle connections to an earlier file of that name are closed.
    OpenDatabase* take(const std::string& path, std::uint64_t device, std::uint64_t inode) {
        OpenDatabase* found = nullptr;
        std::vector<OpenDatabase*> stale;
        {
            const std::lock_guard hold(mutex_);
            for (auto it = idle_.end(); it != idle_.begin();) {
                OpenDatabase* open = *--it;
                if (open->path != path) continue;
                it = idle_.erase(it);
                if (open->device == device && open->inode == inode) {
                    found = open;
                    break;
                }
                stale.push_back(open);
            }
        }
        for (OpenDatabase* open : stale) close_database(open);
        return found;
    }

    // Keeps a connection whose ODBC connection ended, or closes it when it is not as a new one
    // would be (a transaction or statement still open, a setting changed) or too many are kept.
    void give(OpenDatabase* open) {
        const bool fresh =
            open->reusable && sqlite3_get_autocommit(open->db) != 0 && sqlite3_next_stmt(open->db, nullptr) == nullptr;
        OpenDatabase* surplus = fresh ? nullptr : open;
        if (fresh) {
            const std::lock_guard hold(mutex_);
            if (closed_) {
                surplus = open;
            } else {
                idle_.push_back(open);
                if (idle_.size() > limit) {
                    surplus = idle_.front();
                    idle_.erase(idle_.begin());
                }
            }
        }
        if (surplus != nullptr) close_database(surplus);
    }

private:
    std::mutex mutex_;
    std::vector<OpenDatabase*> idle_;
    bool closed_ = false;
};

IdleDatabases& idle_databases() {
    static IdleDatabases idle;
    return idle;
}

// SQLite counts every allocation under one process-wide mutex unless told otherwise; the driver
// reads no memory statistics. (Only possible before SQLite's first use in the process.)
[[maybe_unused]] const int memory_statistics_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// Opens the database file for a new SQLite connection and sets it up.
SQLRETURN open_database(Connection& conn, const std::string& database, const struct stat& file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, conn.lock_wait_ms);
        // Reading the schema proves the file is a database; WAL lets readers go on while a
        // session holds its lock; LIKE compares case-sensitively, as the business database does.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, nullptr, getdate_function, nullptr, nullptr,
                                            nullptr);
    }
    if (rc != SQLITE_OK) {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return post(conn.diag, SQL_ERROR, "08001", "Unable to connect to database file '" + database + "': " + message,
                    rc);
    }
    auto open = std::make_unique<OpenDatabase>();
    open->db = db;
    open->path = database;
    open->device = static_cast<std::uint64_t>(file.st_dev);
    open->inode = static_cast<std::uint64_t>(file.st_ino);
    sqlite3_set_authorizer(db, watch_statement, open.get());
    conn.open = open.release();
    return SQL_SUCCESS;
}

// Takes an idle SQLite connection to the file, as a new one would start: the lock wait of this
// connection string, and the schema as it is now (another process may have changed it).
bool reuse_database(Connection& conn, const std::string& database, const struct stat& file) {
    OpenDatabase* open = idle_databases().take(database, static_cast<std::uint64_t>(file.st_dev),
                                               static_cast<std::uint64_t>(file.st_ino));
    if (open == nullptr) return false;
    sqlite3_busy_timeout(open->db, conn.lock_wait_ms);
    sqlite3_set_last_insert_rowid(open->db, 0);
    if (sqlite3_exec(open->db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
        close_database(open);
        return false;
    }
    conn.open = open;
    return true;
}

}  // namespace

SQLRETURN connect(Connection& conn, std::string_view connection_string) {
    if (conn.db != nullptr) return post(conn.diag, SQL_ERROR, "08002", "Connection name in use");
    auto attributes = parse_attributes(connection_string);
    const std::string database = attributes["database"];
    if (database.empty())
        return post(conn.diag, SQL_ERROR, "08001",
                    "Unable to connect: the connection string names no database file (Database=)");
    struct stat file {};
    if (::stat(database.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return post(conn.diag, SQL_ERROR, "08001",
                    "Unable to connect: database file '" + database + "' does not exist");
    if (auto it = attributes.find("lockwait"); it != attributes.end()) {
        int seconds = 0;
        const auto [end, err] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), seconds);
        if (err != std::errc{} || end != it->second.data() + it->second.size() || seconds < 0)
            return post(conn.diag, SQL_ERROR, "HY024", "LockWait must be a whole number of seconds");
        conn.lock_wait_ms = seconds * 1000;
    }

    if (!reuse_database(conn, database, file)) {
        if (const SQLRETURN rc = open_database(conn, database, file); rc != SQL_SUCCESS) return rc;
    }
    conn.db = conn.open->db;
    conn.database = database;
    conn.transaction = Transaction{};
    return SQL_SUCCESS;
}

void free_statement(Statement* stmt) {
    if (stmt == nullptr) return;
    sqlite3_finalize(stmt->stmt);
    stmt->stmt = nullptr;
    if (stmt->conn != nullptr) stmt->conn->statements.erase(stmt);
    stmt->tag = HandleTag::freed;
    delete stmt;
}

SQLRETURN disconnect(Connection& conn) {
    while (!conn.statements.empty()) free_statement(*conn.statements.begin());
    if (conn.open != nullptr) {
        // An uncommitted transaction ends with its connection, without effect.
        end_session(conn.transaction, conn.db);
        idle_databases().give(conn.open);
    }
    conn.open = nullptr;
    conn.db = nullptr;
    conn.transaction = Transaction{};
    return SQL_SUCCESS;
}

bool connection_dead(const Connection& conn) {
    if (conn.db == nullptr || conn.open == nullptr) return true;
    struct stat file {};
    return ::stat(conn.database.c_str(), &file) != 0 || static_cast<std::uint64_t>(file.st_dev) != conn.open->device ||
           static_cast<std::uint64_t>(file.st_ino) != conn.open->inode;
}

SQLRETURN end_transaction(Connection& conn, SQLSMALLINT completion) {
    if (conn.db == nullptr) return post(conn.diag, SQL_ERROR, "08003", "Connection not open");
    conn.transaction = Transaction{};
    if (sqlite3_get_autocommit(conn.db) != 0) return SQL_SUCCESS;
    const int rc = sqlite3_exec(conn.db, completion == SQL_ROLLBACK ? "ROLLBACK" : "COMMIT", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? SQL_SUCCESS : post_sqlite(conn.diag, conn.db, rc);
}

}  // namespace tessaro::sandbox
