// The operations behind the ODBC entry points (odbc_entry.cpp holds the thin C layer).
#pragma once
#include <string>
#include <string_view>

#include "handles.hpp"

namespace tessaro::sandbox {

// The one way every failure and warning of the driver is reported: appends a diagnostic record
// (SQLSTATE, native number, message as UTF-8) to the handle's list and returns `result`.
SQLRETURN post(Diagnostics& diag, SQLRETURN result, std::string_view sqlstate, std::string_view message,
               SQLINTEGER native = 0);
// Posts the last SQLite error of `db` (result code `code`) with the SQLSTATE that fits it.
SQLRETURN post_sqlite(Diagnostics& diag, sqlite3* db, int code);

SQLRETURN get_diag_rec(const Diagnostics& diag, SQLSMALLINT record, SQLCHAR* sqlstate, SQLINTEGER* native,
                       SQLCHAR* message, SQLSMALLINT buffer_length, SQLSMALLINT* text_length);
SQLRETURN get_diag_field(const Diagnostics& diag, SQLSMALLINT record, SQLSMALLINT identifier, SQLPOINTER info,
                         SQLSMALLINT buffer_length, SQLSMALLINT* string_length, SQLLEN row_count);

// Copies a text into an application buffer (NUL-terminated, truncated with 01004).
SQLRETURN copy_text(Diagnostics& diag, std::string_view text, SQLPOINTER buffer, SQLLEN buffer_length,
                    SQLSMALLINT* length);

SQLRETURN connect(Connection& conn, std::string_view connection_string);
SQLRETURN disconnect(Connection& conn);
// Whether the connection can no longer reach its database (SQL_ATTR_CONNECTION_DEAD): it is not
// connected, or its file is gone or has been replaced under its name, as a server's connections
// end when it restarts on a restored database.
bool connection_dead(const Connection& conn);
SQLRETURN end_transaction(Connection& conn, SQLSMALLINT completion);
void free_statement(Statement* stmt);

SQLRETURN exec_direct(Statement& stmt, std::string_view text);
SQLRETURN more_results(Statement& stmt);
SQLRETURN fetch(Statement& stmt);
SQLRETURN get_data(Statement& stmt, SQLUSMALLINT column, SQLSMALLINT target_type, SQLPOINTER target,
                   SQLLEN buffer_length, SQLLEN* length_or_indicator);
SQLRETURN describe_column(Statement& stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT buffer_length,
                          SQLSMALLINT* name_length, SQLSMALLINT* data_type, SQLULEN* column_size,
                          SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable);
void close_cursor(Statement& stmt);

}  // namespace tessaro::sandbox
