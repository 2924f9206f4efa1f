// A fresh SQLite database in a temporary directory, reached through unixODBC with the SQLite ODBC
// driver loaded by its absolute path, and a log sink that records the lines of "tessaro::sql".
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
#include "sql/sql.hpp"

namespace tessaro::sql::testing {

inline constexpr const char* sqlite_odbc_driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class SqlDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaro-sql-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        file = directory / "business.db";
        config.db_driver_name = sqlite_odbc_driver;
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
                    bytes.assign(text == nullptr ? "" : text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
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
