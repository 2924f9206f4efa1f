// The database access: statements over ODBC, their results as texts, sessions, and the helpers
// that turn column texts into values and values into statement parts.
//
//   auto rows = sql::run({"SELECT KundenNr, Name FROM Kunden WHERE Name LIKE ?", {pattern}});
//   auto customer = sql::row_to<CustomerRow>(rows->front());
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config.hpp"
#include "error.hpp"
#include "sql/cp1252.hpp"

namespace tessaro::sql {

using Value = std::optional<std::string>;  // a column: text or NULL
using Row = std::vector<Value>;
using Rows = std::vector<Row>;
using Param = std::variant<std::nullptr_t, std::string, std::int64_t>;  // NULL, text, whole number

// SQL text with `?` placeholders and their values in order. Values from a request always go in
// as parameters; only numbers the service parsed or computed may be written into the text.
struct Statement {
    std::string text;
    std::vector<Param> params = {};
};

// The ODBC connection string for a configuration. Never logged: it holds the password.
std::string connection_string(const ApiConfig& config);

// Loads config.json afresh, connects, executes, fetches every row, closes. With
// db_keep_connections set, the connection may be a kept one, and is kept when the statement
// succeeded (see sql/kept_connections.hpp).
[[nodiscard]] Result<Rows> run(const Statement& statement);
// The same with a given configuration.
[[nodiscard]] Result<Rows> run(const ApiConfig& config, const Statement& statement);
// Run statement on a connection of its own whatever db_keep_connections says: never a kept one,
// never kept afterwards. For arbitrary SQL (which may leave anything behind on its connection)
// and for checks that must connect.
[[nodiscard]] Result<Rows> run_on_own_connection(const Statement& statement);
[[nodiscard]] Result<Rows> run_on_own_connection(const ApiConfig& config, const Statement& statement);

// The start refuses db_keep_connections and db_keep_seconds that are not whole numbers.
[[nodiscard]] Result<void> check_keep_settings(const ApiConfig& config);
// Closes the kept connections (at the end of the service).
void close_kept_connections();

class Connection;

// One connection held over several statements, owned by one request. Closed by its destructor
// (kept instead when db_keep_connections is set and the session left no transaction open and
// no statement of it failed).
class Session {
public:
    [[nodiscard]] static Result<Session> open();  // configuration read afresh from config.json
    [[nodiscard]] static Result<Session> open(const ApiConfig& config);

    [[nodiscard]] Result<Rows> execute(const Statement& statement);

    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

private:
    explicit Session(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

// Column texts to values. A text that does not parse is an error (answered with status 500).
// Numbers: decimal digits with one optional leading '+', 0 to 4294967295, nothing else.
[[nodiscard]] Result<std::uint32_t> to_number(std::string_view text);
[[nodiscard]] Result<std::optional<std::uint32_t>> to_number(const Value& value);
// Single precision, the nearest float to the decimal text.
[[nodiscard]] Result<float> to_fraction(std::string_view text);
[[nodiscard]] Result<std::optional<float>> to_fraction(const Value& value);
// Read as by to_number; true exactly when it is 1.
[[nodiscard]] Result<bool> to_flag(std::string_view text);
[[nodiscard]] Result<std::optional<bool>> to_flag(const Value& value);

// Optional values as statement parameters: absent is SQL NULL.
Param optional_param(const std::optional<std::string>& value);
Param optional_param(const std::optional<std::uint32_t>& value);

// The current time in UTC as "%Y-%m-%d %H:%M:%S".
std::string now_text();

// Single-precision numbers written into statement text.
// The shortest digits that read back to the same float, positional, never an exponent ("-0" kept).
std::string shortest(float value);
// The exact binary value rounded to two decimals, ties to even ("0.125" gives "0.12").
std::string two_decimals(float value);
// Rounded to cents: x * 100, rounded half away from zero, / 100, all in single precision.
// Where |x * 100| reaches 2^24 (167772.16 and beyond) x is returned unchanged: single precision
// holds no cents there, and rounding would shift the amount.
float round_cents(float value);

}  // namespace tessaro::sql

#include "sql/row_to.hpp"
