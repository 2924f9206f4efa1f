/*
 * Collects errors as ODBC diagnostic records and hands them back to the application. A failing
 * call goes through post, or through post_sqlite when SQLite reported the error, and the new
 * record is appended to the Diagnostics it was given. Both return the result code, so a caller can
 * end with `return post(...)`. get_diag_rec and get_diag_field later read the records by their
 * number, counted from 1, and leave the list unchanged.
 */
#include <algorithm>
#include <cstring>

#include "driver.hpp"
#include "sql/cp1252.hpp"

namespace tessaro::sandbox {
namespace {

// The returned views point at string literals, so they stay valid after `message` is changed or
// gone.
std::string_view sqlstate_for(int code, std::string_view message) {
    const auto has = [&](std::string_view part) { return message.find(part) != std::string_view::npos; };
    // An extended result code keeps its primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE is
    // 2067 (0x813), and 0x813 & 0xff = 0x13 = 19, SQLITE_CONSTRAINT.
    switch (code & 0xff) {
        case SQLITE_CONSTRAINT:
            return "23000";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "HYT00";
        case SQLITE_MISMATCH:
            return "22018";
        case SQLITE_TOOBIG:
            return "22001";
        case SQLITE_NOMEM:
            return "HY001";
        case SQLITE_RANGE:
            return "07009";
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
            return "08001";
        case SQLITE_ERROR:
            // SQLITE_ERROR covers many causes, and only SQLite's English message text tells a
            // missing table or column from a syntax error.
            if (has("no such table")) return "42S02";
            if (has("no such column")) return "42S22";
            if (has("already exists")) return "42S01";
            return "42000";
        default:
            return "HY000";
    }
}

}  // namespace

SQLRETURN post(Diagnostics& diag, SQLRETURN result, std::string_view sqlstate, std::string_view message,
               SQLINTEGER native) {
    // The driver's own errors carry SQLite's generic error number unless they name another.
    if (native == 0 && result == SQL_ERROR) native = SQLITE_ERROR;
    // The text is stored already converted, so the lengths reported later count bytes of the
    // converted text.
    diag.records.push_back(DiagRecord{std::string(sqlstate), native, sql::to_cp1252(message)});
    return result;
}

SQLRETURN post_sqlite(Diagnostics& diag, sqlite3* db, int code) {
    // sqlite3_errmsg describes the latest call on `db`, so this must run before anything else uses
    // that connection. Without a connection the general text for the code has to do.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    const std::string_view state = sqlstate_for(code, message);
    if (state == "HYT00") message = "Could not acquire a lock within the lock wait period (" + message + ")";
    return post(diag, SQL_ERROR, state, message, code);
}

// `*length` receives the full length even when the copy is cut, so that the caller can come back
// with a larger buffer. It is capped at 32767, the largest SQLSMALLINT. A null buffer only asks
// for the length and posts no warning.
SQLRETURN copy_text(Diagnostics& diag, std::string_view text, SQLPOINTER buffer, SQLLEN buffer_length,
                    SQLSMALLINT* length) {
    if (length != nullptr) *length = static_cast<SQLSMALLINT>(std::min<std::size_t>(text.size(), 32767));
    if (buffer == nullptr) return SQL_SUCCESS;
    // There is no room even for the terminator here, so the buffer stays untouched.
    if (buffer_length <= 0)
        return text.empty() ? SQL_SUCCESS : post(diag, SQL_SUCCESS_WITH_INFO, "01004", "String data, right truncated");
    // One byte is kept for the terminator: with a buffer of 8, a text of 7 bytes fits, while one
    // of 10 is cut to 7 and reported as 01004.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(buffer_length - 1));
    std::memcpy(buffer, text.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
    if (n < text.size()) return post(diag, SQL_SUCCESS_WITH_INFO, "01004", "String data, right truncated");
    return SQL_SUCCESS;
}

// Truncation shows in the return value only. Posting a record about it would alter the very list
// being read.
SQLRETURN get_diag_rec(const Diagnostics& diag, SQLSMALLINT record, SQLCHAR* sqlstate, SQLINTEGER* native,
                       SQLCHAR* message, SQLSMALLINT buffer_length, SQLSMALLINT* text_length) {
    if (record <= 0 || buffer_length < 0) return SQL_ERROR;
    // An application that counts up from record 1 stops its loop on this result.
    if (static_cast<std::size_t>(record) > diag.records.size()) return SQL_NO_DATA;
    const DiagRecord& r = diag.records[static_cast<std::size_t>(record - 1)];
    // Six bytes are the five characters of an SQLSTATE and the terminator, so the caller's buffer
    // must hold six.
    if (sqlstate != nullptr) std::memcpy(sqlstate, r.sqlstate.c_str(), 6);
    if (native != nullptr) *native = r.native;
    if (text_length != nullptr) *text_length = static_cast<SQLSMALLINT>(r.message.size());
    if (message == nullptr) return SQL_SUCCESS;
    if (buffer_length == 0) return SQL_SUCCESS_WITH_INFO;
    const std::size_t n = std::min<std::size_t>(r.message.size(), static_cast<std::size_t>(buffer_length - 1));
    std::memcpy(message, r.message.data(), n);
    message[n] = '\0';
    return n < r.message.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Header fields are answered first, whatever `record` is; only the fields after them need an
// existing record.
SQLRETURN get_diag_field(const Diagnostics& diag, SQLSMALLINT record, SQLSMALLINT identifier, SQLPOINTER info,
                         SQLSMALLINT buffer_length, SQLSMALLINT* string_length, SQLLEN row_count) {
    const auto text = [&](std::string_view value) -> SQLRETURN {
        if (string_length != nullptr) *string_length = static_cast<SQLSMALLINT>(value.size());
        if (info == nullptr || buffer_length <= 0) return value.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
        const std::size_t n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(buffer_length - 1));
        std::memcpy(info, value.data(), n);
        static_cast<char*>(info)[n] = '\0';
        return n < value.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    };
    // header fields
    switch (identifier) {
        case SQL_DIAG_NUMBER:
            if (info != nullptr) *static_cast<SQLINTEGER*>(info) = static_cast<SQLINTEGER>(diag.records.size());
            return SQL_SUCCESS;
        case SQL_DIAG_RETURNCODE:
            if (info != nullptr) *static_cast<SQLRETURN*>(info) = diag.last_return;
            return SQL_SUCCESS;
        case SQL_DIAG_ROW_COUNT:
            if (info != nullptr) *static_cast<SQLLEN*>(info) = row_count;
            return SQL_SUCCESS;
        case SQL_DIAG_CURSOR_ROW_COUNT:
            if (info != nullptr) *static_cast<SQLLEN*>(info) = 0;
            return SQL_SUCCESS;
        case SQL_DIAG_DYNAMIC_FUNCTION:
            return text("");
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
            if (info != nullptr) *static_cast<SQLINTEGER*>(info) = SQL_DIAG_UNKNOWN_STATEMENT;
            return SQL_SUCCESS;
        default:
            break;
    }
    if (record <= 0) return SQL_ERROR;
    if (static_cast<std::size_t>(record) > diag.records.size()) return SQL_NO_DATA;
    const DiagRecord& r = diag.records[static_cast<std::size_t>(record - 1)];
    switch (identifier) {
        case SQL_DIAG_SQLSTATE:
            return text(r.sqlstate);
        case SQL_DIAG_NATIVE:
            if (info != nullptr) *static_cast<SQLINTEGER*>(info) = r.native;
            return SQL_SUCCESS;
        case SQL_DIAG_MESSAGE_TEXT:
            return text(r.message);
        case SQL_DIAG_CLASS_ORIGIN:
        case SQL_DIAG_SUBCLASS_ORIGIN:
            // SQLSTATEs of class IM are defined by ODBC itself, the others by the ISO standard.
            return text(r.sqlstate.starts_with("IM") ? "ODBC 3.0" : "ISO 9075");
        case SQL_DIAG_CONNECTION_NAME:
        case SQL_DIAG_SERVER_NAME:
            return text("");
        case SQL_DIAG_COLUMN_NUMBER:
            if (info != nullptr) *static_cast<SQLINTEGER*>(info) = SQL_COLUMN_NUMBER_UNKNOWN;
            return SQL_SUCCESS;
        case SQL_DIAG_ROW_NUMBER:
            if (info != nullptr) *static_cast<SQLLEN*>(info) = SQL_ROW_NUMBER_UNKNOWN;
            return SQL_SUCCESS;
        default:
            return SQL_ERROR;
    }
}

}  // namespace tessaro::sandbox
