#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>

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

}  // namespace

SQLRETURN connect(Connection& conn, std::string_view connection_string) {
    if (conn.db != nullptr) return post(conn.diag, SQL_ERROR, "08002", "Connection name in use");
    auto attributes = parse_attributes(connection_string);
    const std::string database = attributes["database"];
    if (database.empty())
        return post(conn.diag, SQL_ERROR, "08001",
                    "Unable to connect: the connection string names no database file (Database=)");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(database, ec))
        return post(conn.diag, SQL_ERROR, "08001",
                    "Unable to connect: database file '" + database + "' does not exist");
    if (auto it = attributes.find("lockwait"); it != attributes.end()) {
        int seconds = 0;
        const auto [end, err] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), seconds);
        if (err != std::errc{} || end != it->second.data() + it->second.size() || seconds < 0)
            return post(conn.diag, SQL_ERROR, "HY024", "LockWait must be a whole number of seconds");
        conn.lock_wait_ms = seconds * 1000;
    }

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
    conn.db = db;
    conn.database = database;
    conn.trancount = 0;
    conn.begin_pending = false;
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
    if (conn.db != nullptr) {
        // An uncommitted transaction ends with its connection, without effect.
        if (sqlite3_get_autocommit(conn.db) == 0) sqlite3_exec(conn.db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(conn.db);
    }
    conn.db = nullptr;
    conn.trancount = 0;
    conn.begin_pending = false;
    return SQL_SUCCESS;
}

SQLRETURN end_transaction(Connection& conn, SQLSMALLINT completion) {
    if (conn.db == nullptr) return post(conn.diag, SQL_ERROR, "08003", "Connection not open");
    conn.trancount = 0;
    conn.begin_pending = false;
    if (sqlite3_get_autocommit(conn.db) != 0) return SQL_SUCCESS;
    const int rc = sqlite3_exec(conn.db, completion == SQL_ROLLBACK ? "ROLLBACK" : "COMMIT", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? SQL_SUCCESS : post_sqlite(conn.diag, conn.db, rc);
}

}  // namespace tessaro::sandbox
