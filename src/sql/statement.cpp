// Run statement and execute on session: one statement, its whole result as texts.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "memory_limit.hpp"
#include "metrics.hpp"
#include "sql/connection.hpp"
#include "sql/kept_connections.hpp"

namespace tessaro::sql {

namespace {

constexpr const char* memory_limit_text = "Memory limit reached, abort query";
constexpr SQLLEN piece = 512;

std::string first_state(const Driver& driver, SQLHSTMT statement) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(driver.SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, nullptr, 0, &length)))
        return {};
    return reinterpret_cast<const char*>(state);
}

// One column as character data, read in pieces of up to 512 bytes and converted to UTF-8.
Result<Value> read_text(const Driver& driver, SQLHSTMT statement, SQLUSMALLINT column) {
    std::string bytes;
    char buffer[piece];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN code = driver.SQLGetData(statement, column, SQL_C_CHAR, buffer, piece, &indicator);
        if (code == SQL_NO_DATA) break;  // the last piece has been read
        if (code == SQL_SUCCESS_WITH_INFO && first_state(driver, statement) == "01004") {
            if (indicator == SQL_NULL_DATA) return std::nullopt;
            bytes.append(buffer, piece - 1);  // a full piece and its terminating zero: more follows
            continue;
        }
        if (auto ok = check(driver, code, SQL_HANDLE_STMT, statement); !ok) return std::unexpected(ok.error());
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        const std::size_t length =
            indicator == SQL_NO_TOTAL ? std::strlen(buffer) : static_cast<std::size_t>(std::min(indicator, piece - 1));
        bytes.append(buffer, length);
        break;
    }
    return from_cp1252(bytes);
}

Result<Rows> fetch(const Driver& driver, SQLHSTMT statement, SQLSMALLINT columns) {
    Rows rows;
    for (;;) {
        const SQLRETURN code = driver.SQLFetch(statement);
        if (code == SQL_NO_DATA) return rows;
        if (auto ok = check(driver, code, SQL_HANDLE_STMT, statement); !ok) return std::unexpected(ok.error());
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (SQLSMALLINT column = 1; column <= columns; ++column) {
            auto value = read_text(driver, statement, static_cast<SQLUSMALLINT>(column));
            if (!value) return std::unexpected(value.error());
            row.push_back(std::move(*value));
        }
        rows.push_back(std::move(row));
        if (memory::fraction_in_use() > 0.9f) {
            rows = Rows();
            logger()->error(memory_limit_text);
            return fail(memory_limit_text);
        }
    }
}

Result<Rows> execute_steps(Connection& connection, const Statement& statement) {
    logger()->info("SQL: {}", statement.text);
    const Driver& driver = connection.driver();

    SQLHANDLE raw = SQL_NULL_HANDLE;
    SQLRETURN code = driver.SQLAllocHandle(SQL_HANDLE_STMT, connection.get(), &raw);
    if (auto ok = check(driver, code, SQL_HANDLE_DBC, connection.get()); !ok) return std::unexpected(ok.error());
    const Handle handle(driver, SQL_HANDLE_STMT, raw);
    const SQLHSTMT stmt = handle.get();

    std::string text = to_cp1252(statement.text);

    // Every parameter goes in as character data; the buffers live until the statement has run.
    std::vector<std::string> values(statement.params.size());
    std::vector<SQLLEN> indicators(statement.params.size());
    for (std::size_t i = 0; i < statement.params.size(); ++i) {
        const Param& param = statement.params[i];
        if (std::holds_alternative<std::nullptr_t>(param)) {
            indicators[i] = SQL_NULL_DATA;
        } else if (const auto* number = std::get_if<std::int64_t>(&param)) {
            values[i] = std::to_string(*number);
            indicators[i] = static_cast<SQLLEN>(values[i].size());
        } else {
            values[i] = to_cp1252(std::get<std::string>(param));
            indicators[i] = static_cast<SQLLEN>(values[i].size());
        }
        code = driver.SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                       std::max<SQLULEN>(values[i].size(), 1), 0, values[i].data(),
                                       static_cast<SQLLEN>(values[i].size()), &indicators[i]);
        if (auto ok = check(driver, code, SQL_HANDLE_STMT, stmt); !ok) return std::unexpected(ok.error());
    }

    code = driver.SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    SQLSMALLINT columns = 0;  // none when the driver reports no data (UPDATE or DELETE of no rows)
    if (code != SQL_NO_DATA) {
        if (auto ok = check(driver, code, SQL_HANDLE_STMT, stmt); !ok) return std::unexpected(ok.error());
        code = driver.SQLNumResultCols(stmt, &columns);
        if (auto ok = check(driver, code, SQL_HANDLE_STMT, stmt); !ok) return std::unexpected(ok.error());
    }
    if (columns == 0) {
        logger()->info("Query executed, no data returned");
        return Rows();
    }
    return fetch(driver, stmt, columns);
}

Result<Rows> execute_guarded(Connection& connection, const Statement& statement) {
    try {
        return execute_steps(connection, statement);
    } catch (const std::bad_alloc&) {
        // An allocation refused at the memory limit while the result was read; what was read is gone.
        logger()->error(memory_limit_text);
        return fail(memory_limit_text);
    }
}

}  // namespace

Result<Rows> execute(Connection& connection, const Statement& statement) {
    auto started = std::chrono::steady_clock::now();
    auto result = execute_guarded(connection, statement);
    metrics::count_statement(!result, std::chrono::steady_clock::now() - started);
    connection.record(statement.text, result.has_value());
    return result;
}

namespace {

Result<Rows> run_loaded(const Statement& statement, Reuse reuse) {
    auto config = load_config();
    if (!config) {
        // config.json exists but cannot be read: the statement fails with that reason.
        logger()->error("{}", config.error().text);
        metrics::count_unrun_statement();
        return std::unexpected(std::move(config.error()));
    }
    return run_with(*config, statement, reuse);
}

}  // namespace

Result<Rows> run_with(const ApiConfig& config, const Statement& statement, Reuse reuse) {
    auto connection = acquire(config, reuse);
    if (!connection) {
        metrics::count_unrun_statement();
        return std::unexpected(std::move(connection.error()));
    }
    auto result = execute(**connection, statement);
    release(std::move(*connection));
    return result;
}

Result<Rows> run(const Statement& statement) { return run_loaded(statement, Reuse::allowed); }

Result<Rows> run(const ApiConfig& config, const Statement& statement) {
    return run_with(config, statement, Reuse::allowed);
}

Result<Rows> run_on_own_connection(const Statement& statement) { return run_loaded(statement, Reuse::never); }

Result<Rows> run_on_own_connection(const ApiConfig& config, const Statement& statement) {
    return run_with(config, statement, Reuse::never);
}

}  // namespace tessaro::sql
