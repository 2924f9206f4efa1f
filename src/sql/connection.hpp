// The ODBC driver, its handles and the open connection (internal to the database access).
#pragma once
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log.hpp"
#include "sql/sql.hpp"

namespace tessaro::sql {

// The logger of the target "tessaro::sql".
inline std::shared_ptr<spdlog::logger> logger() { return tessaro::log::get("tessaro::sql"); }

// An ODBC driver library and the ODBC 3 functions the service calls in it. A driver is loaded at
// the first connection that names it, its functions are looked up then, once, and it stays loaded
// for the life of the process: connections call the driver directly. (Through the driver manager,
// unixODBC, every connect would load the library again and look up all of its ~155 functions, most
// of them absent, under the dynamic loader's process-wide lock: most of a short statement's cost,
// and no two threads could connect at the same time.)
struct Driver {
    std::string library;  // as loaded: an absolute path, or a name the dynamic loader finds
    decltype(&::SQLAllocHandle) SQLAllocHandle = nullptr;
    decltype(&::SQLFreeHandle) SQLFreeHandle = nullptr;
    decltype(&::SQLSetEnvAttr) SQLSetEnvAttr = nullptr;
    decltype(&::SQLDriverConnect) SQLDriverConnect = nullptr;
    decltype(&::SQLDisconnect) SQLDisconnect = nullptr;
    decltype(&::SQLGetConnectAttr) SQLGetConnectAttr = nullptr;
    decltype(&::SQLGetDiagRec) SQLGetDiagRec = nullptr;
    decltype(&::SQLExecDirect) SQLExecDirect = nullptr;
    decltype(&::SQLBindParameter) SQLBindParameter = nullptr;
    decltype(&::SQLNumResultCols) SQLNumResultCols = nullptr;
    decltype(&::SQLFetch) SQLFetch = nullptr;
    decltype(&::SQLGetData) SQLGetData = nullptr;
};

// The driver a connection string's driver name names, found as unixODBC finds it: the name's
// section in odbcinst.ini (Driver64, else Driver; ODBCSYSINI and ODBCINSTINI apply), else the name
// itself taken as the library; a library name without a directory is looked for in the driver
// manager's driver directory first. Looked up once per name; the driver is loaded once. Fails with
// the texts unixODBC gives for the same faults (a library that cannot be loaded, a library that is
// no ODBC 3 driver), so that answers do not depend on which of the two loaded the driver.
[[nodiscard]] Result<const Driver*> find_driver(const std::string& name);

// An ODBC handle of one type, freed through its driver when it goes.
class Handle {
public:
    Handle() = default;
    Handle(const Driver& driver, SQLSMALLINT type, SQLHANDLE handle) : driver_(&driver), type_(type), handle_(handle) {}
    Handle(Handle&& other) noexcept : driver_(other.driver_), type_(other.type_), handle_(other.handle_) {
        other.handle_ = SQL_NULL_HANDLE;
    }
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (handle_ != SQL_NULL_HANDLE) driver_->SQLFreeHandle(type_, handle_);
    }
    SQLSMALLINT type() const { return type_; }
    SQLHANDLE get() const { return handle_; }

private:
    const Driver* driver_ = nullptr;
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// What a statement does to the state of its database session, read from its text: nothing that
// outlives it (SELECT, INSERT, UPDATE, DELETE, LOCK TABLE, which ends with the transaction), opens
// a transaction (BEGIN TRAN[SACTION]), ends one (COMMIT [TRAN[SACTION]|WORK]), rolls all back
// (ROLLBACK ...), or something else, whose effect is not known (SET, USE, EXEC, a temporary table
// (#name), several statements in one text, ...).
enum class SessionEffect { none, begins, commits, rolls_back, unknown };
SessionEffect session_effect(std::string_view text);

// How many idle connections are kept for reuse, and for how long (db_keep_connections,
// db_keep_seconds); none by default.
struct KeepSettings {
    std::size_t connections = 0;
    std::chrono::seconds idle{60};
};

// An environment with its connected connection, both on one driver. Disconnects, then frees the
// connection and the environment, in that order. It remembers what its statements left behind,
// so that it is kept for reuse (db_keep_connections) only when it is as a new one would be.
class Connection {
public:
    Connection(const Driver& driver, Handle environment, Handle connection)
        : driver_(&driver), environment_(std::move(environment)), connection_(std::move(connection)) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { driver_->SQLDisconnect(connection_.get()); }

    const Driver& driver() const { return *driver_; }
    SQLHDBC get() const { return connection_.get(); }

    // A statement ran on it, with this outcome.
    void record(std::string_view text, bool succeeded);
    // Every statement succeeded, no transaction is open and none had an effect that is not known.
    bool as_new() const { return !failed_ && !unknown_ && transactions_ == 0; }
    // The driver reports the connection dead (SQL_ATTR_CONNECTION_DEAD), or a socket the driver
    // connected for it has been closed by the server or has something to read while the
    // connection is idle (an idle session is sent nothing: what can be read is the end).
    bool dead() const;

    // Set by the kept connections: the connection string it was made with, whether it may be
    // kept at its end and how, and until when it may stay idle.
    std::string key;
    bool keepable = false;
    KeepSettings keep;
    std::chrono::steady_clock::time_point idle_until;
    // The sockets the driver connected while connecting it (descriptor and inode).
    std::vector<std::pair<int, unsigned long>> sockets;

private:
    const Driver* driver_;
    Handle environment_;
    Handle connection_;
    bool failed_ = false;
    bool unknown_ = false;
    int transactions_ = 0;
};

// Creates an ODBC 3 environment on the configuration's driver and connects with `text`, the
// configuration's connection string, without prompting.
[[nodiscard]] Result<std::unique_ptr<Connection>> open_connection(const ApiConfig& config, const std::string& text);

// Executes one statement on an open connection and fetches its whole result.
[[nodiscard]] Result<Rows> execute(Connection& connection, const Statement& statement);

// A diagnostic record of a handle (the first by default): "State: S, Native error: N, Message: M".
std::string diagnostic_text(const Driver& driver, SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record = 1);
// The number of the first record that is an error, not a warning (SQLSTATE class 01); 1 if none.
SQLSMALLINT first_error_record(const Driver& driver, SQLSMALLINT type, SQLHANDLE handle);

// The outcome of an ODBC call: success-with-information logs its diagnostic at WARN and counts
// as success; a failure logs its first diagnostic record (with `errors_first`, its first error)
// at ERROR and becomes the error.
[[nodiscard]] Result<void> check(const Driver& driver, SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle,
                                 bool errors_first = false);

}  // namespace tessaro::sql
