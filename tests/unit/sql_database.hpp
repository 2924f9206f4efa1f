// A fresh database in a temporary directory, reached through the database access with an ODBC
// driver loaded by its absolute path, and a log sink that records the lines of "tessaro::sql". The facility
// tests run once with each driver: Debian's SQLite ODBC driver and the sandbox driver, both over
// SQLite files. What genuinely differs between the two is named in Driver; every test states its
// expectations through it.
#pragma once
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config.hpp"
#include "sql/cp1252.hpp"
#include "sql/sql.hpp"

namespace tessaro::sql::testing {

inline constexpr const char* sqlite_odbc_driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
inline constexpr const char* sandbox_odbc_driver = TESSARO_BINARY_DIR "/sandbox/libtessaro_sandbox_odbc.so";

struct Driver {
    std::string name;           // the test name suffix
    std::string shared_object;  // the driver, loaded by its absolute path
    // The SQLite ODBC driver creates a missing database file when it connects; the sandbox driver,
    // like a database server, connects only to a database that exists.
    bool creates_database;
    // The SQLite ODBC driver stores the windows-1252 bytes it receives unchanged; the sandbox driver
    // converts them to UTF-8, its file's encoding. Either way the facility reads back what it wrote.
    bool stores_windows_1252;
    // The sandbox driver runs LOCK TABLE ... IN EXCLUSIVE MODE; SQLite has no such statement.
    bool locks_tables;
    // The sandbox driver is C++ in this process: its allocations go through the process's operator
    // new and count against the memory limit, so a value too large for the limit is refused inside
    // the driver, which reports HY001. The SQLite ODBC driver allocates with malloc, uncounted: there
    // the facility's own buffer is refused.
    bool allocates_under_the_limit;
    // The driver's diagnostic for a database file in a directory that does not exist.
    std::string unopenable(const std::filesystem::path& file) const {
        if (name == "sandbox")
            return "State: 08001, Native error: 1, Message: Unable to connect: database file '" + file.string() +
                   "' does not exist";
        // (Through unixODBC the text began "[SQLite]": it read a failed connect's diagnostic with the
        // ODBC 2 SQLError, to which this driver adds its name; its SQLGetDiagRec does not.)
        return "State: HY000, Native error: 14, Message: connect failed";
    }
    // How a text the facility sent is kept in the file.
    std::string stored_form(const std::string& utf8) const { return stores_windows_1252 ? to_cp1252(utf8) : utf8; }
    friend void PrintTo(const Driver& driver, std::ostream* out) { *out << driver.name; }
};

inline std::vector<Driver> drivers() {
    return {{"sqlite_odbc", sqlite_odbc_driver, true, true, false, false},
            {"sandbox", sandbox_odbc_driver, false, false, true, true}};
}

inline std::string driver_name(const ::testing::TestParamInfo<Driver>& info) { return info.param.name; }

// Runs the tests of a suite built on SqlDatabase once per driver.
#define TESSARO_SQL_ON_EACH_DRIVER(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::ValuesIn(::tessaro::sql::testing::drivers()), \
                             ::tessaro::sql::testing::driver_name)

class SqlDatabase : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaro-sql-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        file = directory / "business.db";
        create_database(file);
        config.db_driver_name = driver().shared_object;
        config.db_ip = "localhost";
        config.db_port = "5000";
        config.db_name = file.string();
        config.db_user = "sa";
        config.db_pw = "";

        sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
        sink->set_pattern("%l %v");
        spdlog::drop("tessaro::sql");
        spdlog::register_logger(std::make_shared<spdlog::logger>("tessaro::sql", sink));
    }

    void TearDown() override {
        spdlog::drop("tessaro::sql");
        std::filesystem::remove_all(directory);
    }

    const Driver& driver() const { return GetParam(); }

    // An empty database file, where the driver needs one to connect to.
    void create_database(const std::filesystem::path& path) const {
        if (driver().creates_database) return;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Runs a statement that must succeed.
    Rows must(const Statement& statement) {
        auto rows = run(config, statement);
        EXPECT_TRUE(rows) << statement.text << ": " << rows.error().text;
        return rows ? *rows : Rows();
    }

    // The log lines so far, as "<level> <message>".
    std::vector<std::string> lines() const {
        std::vector<std::string> lines = sink->last_formatted();
        for (auto& line : lines) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        }
        return lines;
    }
    void forget_lines() {
        spdlog::drop("tessaro::sql");
        sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
        sink->set_pattern("%l %v");
        spdlog::register_logger(std::make_shared<spdlog::logger>("tessaro::sql", sink));
    }

    // The raw bytes of a text column, read with the sqlite3 API past ODBC.
    std::string stored(const std::string& query) const {
        sqlite3* db = nullptr;
        std::string bytes = "<none>";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                if (sqlite3_column_type(statement, 0) == SQLITE_NULL) {
                    bytes = "<null>";
                } else {
                    const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, 0));
                    bytes.assign(text == nullptr ? "" : text,
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
                }
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return bytes;
    }

    std::filesystem::path directory;
    std::filesystem::path file;
    ApiConfig config;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

}  // namespace tessaro::sql::testing
