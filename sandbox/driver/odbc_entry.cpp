// The ODBC 3 entry points of the sandbox driver: a thin C layer over driver.hpp. Every entry
// checks its handle, clears the handle's diagnostics and records the outcome.
#include <cstring>
#include <new>

#include "driver.hpp"

using namespace tessaro::sandbox;

namespace {

template <class H>
H* as(SQLHANDLE handle, HandleTag tag) {
    auto* h = static_cast<H*>(handle);
    return h != nullptr && h->tag == tag ? h : nullptr;
}

Environment* env_of(SQLHANDLE h) { return as<Environment>(h, HandleTag::environment); }
Connection* conn_of(SQLHANDLE h) { return as<Connection>(h, HandleTag::connection); }
Statement* stmt_of(SQLHANDLE h) { return as<Statement>(h, HandleTag::statement); }

Diagnostics* diag_of(SQLSMALLINT type, SQLHANDLE h) {
    switch (type) {
        case SQL_HANDLE_ENV:
            if (auto* e = env_of(h)) return &e->diag;
            break;
        case SQL_HANDLE_DBC:
            if (auto* c = conn_of(h)) return &c->diag;
            break;
        case SQL_HANDLE_STMT:
            if (auto* s = stmt_of(h)) return &s->diag;
            break;
        default:
            break;
    }
    return nullptr;
}

// Runs one entry point's work on a handle's diagnostics; out-of-memory becomes HY001.
template <class F>
SQLRETURN guarded(Diagnostics& diag, F&& work) {
    diag.clear();
    SQLRETURN rc;
    try {
        rc = work();
    } catch (const std::bad_alloc&) {
        rc = post(diag, SQL_ERROR, "HY001", "Memory allocation error");
    } catch (const std::exception& e) {
        rc = post(diag, SQL_ERROR, "HY000", e.what());
    }
    diag.last_return = rc;
    return rc;
}

std::string_view text_arg(const SQLCHAR* text, SQLINTEGER length) {
    if (text == nullptr) return {};
    const auto* p = reinterpret_cast<const char*>(text);
    return length == SQL_NTS ? std::string_view(p)
                             : std::string_view(p, static_cast<std::size_t>(std::max<SQLINTEGER>(length, 0)));
}

template <class T>
void put(SQLPOINTER target, T value) {
    if (target != nullptr) std::memcpy(target, &value, sizeof value);
}

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (output == nullptr) return SQL_ERROR;
    *output = SQL_NULL_HANDLE;
    try {
        switch (type) {
            case SQL_HANDLE_ENV:
                *output = new Environment;
                return SQL_SUCCESS;
            case SQL_HANDLE_DBC: {
                auto* env = env_of(input);
                if (env == nullptr) return SQL_INVALID_HANDLE;
                env->diag.clear();
                auto* conn = new Connection;
                conn->env = env;
                *output = conn;
                return SQL_SUCCESS;
            }
            case SQL_HANDLE_STMT: {
                auto* conn = conn_of(input);
                if (conn == nullptr) return SQL_INVALID_HANDLE;
                conn->diag.clear();
                if (conn->db == nullptr) return post(conn->diag, SQL_ERROR, "08003", "Connection not open");
                auto* stmt = new Statement;
                stmt->conn = conn;
                conn->statements.insert(stmt);
                *output = stmt;
                return SQL_SUCCESS;
            }
            default:
                return SQL_ERROR;
        }
    } catch (const std::bad_alloc&) {
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    switch (type) {
        case SQL_HANDLE_ENV: {
            auto* env = env_of(handle);
            if (env == nullptr) return SQL_INVALID_HANDLE;
            env->tag = HandleTag::freed;
            delete env;
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_DBC: {
            auto* conn = conn_of(handle);
            if (conn == nullptr) return SQL_INVALID_HANDLE;
            disconnect(*conn);
            conn->tag = HandleTag::freed;
            delete conn;
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_STMT: {
            auto* stmt = stmt_of(handle);
            if (stmt == nullptr) return SQL_INVALID_HANDLE;
            free_statement(stmt);
            return SQL_SUCCESS;
        }
        default:
            return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    auto* env = env_of(handle);
    if (env == nullptr) return SQL_INVALID_HANDLE;
    return guarded(env->diag, [&]() -> SQLRETURN {
        if (attribute == SQL_ATTR_ODBC_VERSION)
            env->odbc_version = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                SQLINTEGER* length) {
    auto* env = env_of(handle);
    if (env == nullptr) return SQL_INVALID_HANDLE;
    return guarded(env->diag, [&]() -> SQLRETURN {
        if (length != nullptr) *length = sizeof(SQLINTEGER);
        switch (attribute) {
            case SQL_ATTR_ODBC_VERSION:
                put(value, env->odbc_version);
                return SQL_SUCCESS;
            case SQL_ATTR_CONNECTION_POOLING:
                put<SQLUINTEGER>(value, SQL_CP_OFF);
                return SQL_SUCCESS;
            case SQL_ATTR_OUTPUT_NTS:
                put<SQLINTEGER>(value, SQL_TRUE);
                return SQL_SUCCESS;
            default:
                return post(env->diag, SQL_ERROR, "HY092", "Invalid attribute");
        }
    });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT in_length, SQLCHAR* out,
                                   SQLSMALLINT out_max, SQLSMALLINT* out_length, SQLUSMALLINT) {
    auto* conn = conn_of(handle);
    if (conn == nullptr) return SQL_INVALID_HANDLE;
    return guarded(conn->diag, [&]() -> SQLRETURN {
        const std::string_view text = text_arg(in, in_length);
        SQLRETURN rc = connect(*conn, text);
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (out != nullptr || out_length != nullptr) {
            const SQLRETURN copied = copy_text(conn->diag, text, out, out_max, out_length);
            if (copied != SQL_SUCCESS) rc = copied;
        }
        return rc;
    });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
    auto* conn = conn_of(handle);
    if (conn == nullptr) return SQL_INVALID_HANDLE;
    return guarded(conn->diag, [&] { return disconnect(*conn); });
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    auto* conn = conn_of(handle);
    if (conn == nullptr) return SQL_INVALID_HANDLE;
    return guarded(conn->diag, [&]() -> SQLRETURN {
        if (attribute == SQL_ATTR_AUTOCOMMIT && reinterpret_cast<SQLULEN>(value) != SQL_AUTOCOMMIT_ON)
            return post(conn->diag, SQL_ERROR, "HYC00",
                        "Only automatic commit is supported; use BEGIN TRANSACTION and COMMIT");
        return SQL_SUCCESS;  // time-outs and the like are accepted and have no effect
    });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                    SQLINTEGER* length) {
    auto* conn = conn_of(handle);
    if (conn == nullptr) return SQL_INVALID_HANDLE;
    return guarded(conn->diag, [&]() -> SQLRETURN {
        if (length != nullptr) *length = sizeof(SQLUINTEGER);
        switch (attribute) {
            case SQL_ATTR_AUTOCOMMIT:
                put<SQLUINTEGER>(value, SQL_AUTOCOMMIT_ON);
                return SQL_SUCCESS;
            case SQL_ATTR_CONNECTION_DEAD:
                put<SQLUINTEGER>(value, connection_dead(*conn) ? SQL_CD_TRUE : SQL_CD_FALSE);
                return SQL_SUCCESS;
            case SQL_ATTR_ACCESS_MODE:
                put<SQLUINTEGER>(value, SQL_MODE_READ_WRITE);
                return SQL_SUCCESS;
            case SQL_ATTR_TXN_ISOLATION:
                put<SQLUINTEGER>(value, SQL_TXN_SERIALIZABLE);
                return SQL_SUCCESS;
            case SQL_ATTR_LOGIN_TIMEOUT:
            case SQL_ATTR_CONNECTION_TIMEOUT:
                put<SQLUINTEGER>(value, 0);
                return SQL_SUCCESS;
            default:
                return post(conn->diag, SQL_ERROR, "HY092", "Invalid attribute");
        }
    });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT buffer_length,
                             SQLSMALLINT* length) {
    auto* conn = conn_of(handle);
    if (conn == nullptr) return SQL_INVALID_HANDLE;
    return guarded(conn->diag, [&]() -> SQLRETURN {
        const auto text = [&](std::string_view s) { return copy_text(conn->diag, s, value, buffer_length, length); };
        const auto small = [&](SQLUSMALLINT v) {
            put(value, v);
            if (length != nullptr) *length = sizeof v;
            return SQL_SUCCESS;
        };
        const auto integer = [&](SQLUINTEGER v) {
            put(value, v);
            if (length != nullptr) *length = sizeof v;
            return SQL_SUCCESS;
        };
        switch (type) {
            case SQL_DRIVER_ODBC_VER:
                return text("03.00");
            case SQL_DRIVER_NAME:
                return text("libtessaro_sandbox_odbc.so");
            case SQL_DRIVER_VER:
                return text("01.00.0000");
            case SQL_DBMS_NAME:
                return text("SQLite (tessaro sandbox)");
            case SQL_DBMS_VER:
                return text(sqlite3_libversion());
            case SQL_DATABASE_NAME:
            case SQL_SERVER_NAME:
            case SQL_DATA_SOURCE_NAME:
                return text(conn->database);
            case SQL_USER_NAME:
                return text("");
            case SQL_IDENTIFIER_QUOTE_CHAR:
                return text("\"");
            case SQL_SEARCH_PATTERN_ESCAPE:
                return text("\\");
            case SQL_DATA_SOURCE_READ_ONLY:
                return text("N");
            case SQL_MULT_RESULT_SETS:
                return text("Y");
            case SQL_NEED_LONG_DATA_LEN:
                return text("N");
            case SQL_TXN_CAPABLE:
                return small(SQL_TC_ALL);
            case SQL_CURSOR_COMMIT_BEHAVIOR:
            case SQL_CURSOR_ROLLBACK_BEHAVIOR:
                return small(SQL_CB_PRESERVE);
            case SQL_MAX_CONCURRENT_ACTIVITIES:
            case SQL_MAX_DRIVER_CONNECTIONS:
                return small(0);
            case SQL_GETDATA_EXTENSIONS:
                return integer(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER);
            case SQL_DEFAULT_TXN_ISOLATION:
            case SQL_TXN_ISOLATION_OPTION:
                return integer(SQL_TXN_SERIALIZABLE);
            case SQL_ASYNC_MODE:
                return integer(SQL_AM_NONE);
            case SQL_PARAM_ARRAY_ROW_COUNTS:
                return integer(SQL_PARC_NO_BATCH);
            case SQL_PARAM_ARRAY_SELECTS:
                return integer(SQL_PAS_NO_SELECT);
            default:
                return post(conn->diag, SQL_ERROR, "HY096", "Information type out of range");
        }
    });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    if (type == SQL_HANDLE_ENV) return env_of(handle) != nullptr ? SQL_SUCCESS : SQL_INVALID_HANDLE;
    auto* conn = type == SQL_HANDLE_DBC ? conn_of(handle) : nullptr;
    if (conn == nullptr) return SQL_INVALID_HANDLE;
    return guarded(conn->diag, [&] { return end_transaction(*conn, completion); });
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [] { return SQL_SUCCESS; });  // query time-outs and the like have no effect
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [&] { return exec_direct(*stmt, text_arg(text, length)); });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT io_type, SQLSMALLINT c_type,
                                   SQLSMALLINT sql_type, SQLULEN, SQLSMALLINT, SQLPOINTER value, SQLLEN buffer_length,
                                   SQLLEN* length_or_indicator) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [&]() -> SQLRETURN {
        if (number < 1) return post(stmt->diag, SQL_ERROR, "07009", "Invalid descriptor index");
        if (io_type != SQL_PARAM_INPUT)
            return post(stmt->diag, SQL_ERROR, "HYC00", "Only input parameters are supported");
        stmt->parameters[number] = ParameterBinding{c_type, sql_type, value, buffer_length, length_or_indicator};
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [&] {
        if (count != nullptr) *count = static_cast<SQLSMALLINT>(stmt->columns.size());
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT buffer_length,
                                 SQLSMALLINT* name_length, SQLSMALLINT* data_type, SQLULEN* column_size,
                                 SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [&] {
        return describe_column(*stmt, column, name, buffer_length, name_length, data_type, column_size, decimal_digits,
                               nullable);
    });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [&] {
        if (count != nullptr) *count = stmt->row_count;
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [&] { return fetch(*stmt); });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT target_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* length_or_indicator) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag,
                   [&] { return get_data(*stmt, column, target_type, target, buffer_length, length_or_indicator); });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [&] { return more_results(*stmt); });
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (option == SQL_DROP) {
        free_statement(stmt);
        return SQL_SUCCESS;
    }
    return guarded(stmt->diag, [&]() -> SQLRETURN {
        switch (option) {
            case SQL_CLOSE:
                close_cursor(*stmt);
                return SQL_SUCCESS;
            case SQL_UNBIND:
                return SQL_SUCCESS;
            case SQL_RESET_PARAMS:
                stmt->parameters.clear();
                return SQL_SUCCESS;
            default:
                return post(stmt->diag, SQL_ERROR, "HY092", "Invalid option");
        }
    });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
    auto* stmt = stmt_of(handle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    return guarded(stmt->diag, [&] {
        close_cursor(*stmt);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* sqlstate,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT buffer_length,
                                SQLSMALLINT* text_length) {
    const Diagnostics* diag = diag_of(type, handle);
    if (diag == nullptr) return SQL_INVALID_HANDLE;
    return get_diag_rec(*diag, record, sqlstate, native, message, buffer_length, text_length);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT identifier,
                                  SQLPOINTER info, SQLSMALLINT buffer_length, SQLSMALLINT* string_length) {
    const Diagnostics* diag = diag_of(type, handle);
    if (diag == nullptr) return SQL_INVALID_HANDLE;
    const SQLLEN row_count = type == SQL_HANDLE_STMT ? stmt_of(handle)->row_count : 0;
    return get_diag_field(*diag, record, identifier, info, buffer_length, string_length, row_count);
}

}  // extern "C"
#pragma GCC visibility pop
