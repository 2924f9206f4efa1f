// ODBC handles and the open connection (internal to the database access).
#pragma once
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

#include "log.hpp"
#include "sql/sql.hpp"

namespace tessaro::sql {

// The logger of the target "tessaro::sql".
inline std::shared_ptr<spdlog::logger> logger() { return tessaro::log::get("tessaro::sql"); }

// An ODBC handle of one type, freed when it goes.
class Handle {
public:
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
    Handle(Handle&& other) noexcept : type_(other.type_), handle_(other.handle_) { other.handle_ = SQL_NULL_HANDLE; }
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    }
    SQLSMALLINT type() const { return type_; }
    SQLHANDLE get() const { return handle_; }

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// An environment with its connected connection. Disconnects, then frees the connection and the
// environment, in that order.
class Connection {
public:
    Connection(Handle environment, Handle connection)
        : environment_(std::move(environment)), connection_(std::move(connection)) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { SQLDisconnect(connection_.get()); }

    SQLHDBC get() const { return connection_.get(); }

private:
    Handle environment_;
    Handle connection_;
};

// Creates an ODBC 3 environment and connects with the configuration's connection string,
// without prompting.
[[nodiscard]] Result<std::unique_ptr<Connection>> open_connection(const ApiConfig& config);

// Executes one statement on an open connection and fetches its whole result.
[[nodiscard]] Result<Rows> execute(Connection& connection, const Statement& statement);

// The first diagnostic record of a handle: "State: S, Native error: N, Message: M".
std::string diagnostic_text(SQLSMALLINT type, SQLHANDLE handle);

// The outcome of an ODBC call: success-with-information logs its diagnostic at WARN and counts
// as success; a failure logs it at ERROR and becomes the error.
[[nodiscard]] Result<void> check(SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle);

}  // namespace tessaro::sql
