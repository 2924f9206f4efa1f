// The three ODBC handle kinds of the sandbox driver and the diagnostics they carry.
#pragma once
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialect.hpp"
#include "transaction.hpp"

namespace tessaro::sandbox {

struct DiagRecord {
    std::string sqlstate;  // five characters
    SQLINTEGER native = 0;
    std::string message;  // windows-1252, as every text on the interface
};

// The diagnostic records of one handle; cleared at the start of every call on the handle.
struct Diagnostics {
    std::vector<DiagRecord> records;
    SQLRETURN last_return = SQL_SUCCESS;
    void clear() { records.clear(); }
};

enum class HandleTag : std::uint32_t {
    environment = 0x53424e56,  // "SBNV"
    connection = 0x5342434e,   // "SBCN"
    statement = 0x53425354,    // "SBST"
    freed = 0xdeadbeef,
};

struct Statement;

struct Environment {
    HandleTag tag = HandleTag::environment;
    Diagnostics diag;
    SQLINTEGER odbc_version = SQL_OV_ODBC3;
};

// An open SQLite connection with what the driver set up on it. When its ODBC connection ends,
// the driver keeps it for the next ODBC connection to the same file, so that the next one does
// not open the file and read the schema again (the business database, a server, keeps its
// catalogue in memory too), unless a statement changed what a new connection starts with.
struct OpenDatabase {
    sqlite3* db = nullptr;
    std::string path;
    std::uint64_t device = 0;  // the file it was opened on: a file replaced under the same name
    std::uint64_t inode = 0;   // gets connections of its own
    bool reusable = true;      // cleared by a PRAGMA, ATTACH/DETACH or a temporary object
};

struct Connection {
    HandleTag tag = HandleTag::connection;
    Diagnostics diag;
    Environment* env = nullptr;
    sqlite3* db = nullptr;  // open->db while connected
    OpenDatabase* open = nullptr;
    std::string database;
    int lock_wait_ms = 30000;
    Transaction transaction;  // BEGIN TRANSACTION ... COMMIT, and the write lock (transaction.hpp)
    std::set<Statement*> statements;
};

// One bound parameter: pointers into the application's buffers, read at execution.
struct ParameterBinding {
    SQLSMALLINT c_type = SQL_C_CHAR;
    SQLSMALLINT sql_type = SQL_VARCHAR;
    SQLPOINTER value = nullptr;
    SQLLEN buffer_length = 0;
    SQLLEN* length_or_indicator = nullptr;
};

struct ColumnInfo {
    std::string name;       // UTF-8
    std::string decltype_;  // declared type, upper case ("" for expressions)
};

// The current row's value of one column as windows-1252 text, read piece by piece.
struct Cell {
    bool loaded = false;
    std::optional<std::string> text;
    std::size_t offset = 0;
    bool finished = false;
};

struct Statement {
    HandleTag tag = HandleTag::statement;
    Diagnostics diag;
    Connection* conn = nullptr;
    std::map<SQLUSMALLINT, ParameterBinding> parameters;

    // The statements of the last SQLExecDirect text and the one whose result is current.
    std::vector<TranslatedStatement> batch;
    std::size_t current = 0;

    sqlite3_stmt* stmt = nullptr;
    std::vector<ColumnInfo> columns;
    bool first_row_pending = false;  // stepped at execution, not yet fetched
    bool on_row = false;
    bool finished = false;
    SQLLEN row_count = -1;
    std::vector<Cell> cells;
};

}  // namespace tessaro::sandbox
