// Statements read config.json afresh from the working directory.
#include <gtest/gtest.h>

#include <fstream>

#include "sql_database.hpp"

namespace tessaro::sql::testing {
namespace {

// Makes the per-test directory the working directory, so that the run and Session::open calls that
// take no config find the config.json written there.
class FreshConfig : public SqlDatabase {
protected:
    void SetUp() override {
        // The base goes first because it creates the directory that is entered below.
        SqlDatabase::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory);
    }
    void TearDown() override {
        // Leave the directory before the base deletes it. Otherwise the process would stand in a
        // removed directory and the next test's current_path() would fail.
        std::filesystem::current_path(previous);
        SqlDatabase::TearDown();
    }
    void write_config(const std::string& text) { std::ofstream(directory / "config.json", std::ios::binary) << text; }
    void write_config_for(const std::filesystem::path& database) {
        // For a driver that creates missing databases, create_database does nothing and the file
        // appears at the first connect.
        if (!std::filesystem::exists(database)) create_database(database);
        write_config(R"({"db_driver_name":")" + driver().shared_object + R"(","db_ip":"localhost","db_port":"5000",)" +
                     R"("db_name":")" + database.string() + R"(","db_user":"sa","db_pw":"","rest_ip":"127.0.0.1",)" +
                     R"("rest_port":"8080","token":"t"})");
    }
    std::filesystem::path previous;
};

TESSARO_SQL_ON_EACH_DRIVER(FreshConfig);

TEST_P(FreshConfig, EachStatementLoadsTheFileAgain) {
    write_config_for(directory / "first.db");
    ASSERT_TRUE(run({"CREATE TABLE t (s TEXT)"}));
    ASSERT_TRUE(run({"INSERT INTO t VALUES ('first')"}));
    write_config_for(directory / "second.db");
    EXPECT_FALSE(run({"SELECT s FROM t"}));  // a new, empty database
    auto session = Session::open();
    ASSERT_TRUE(session) << session.error().text;
    EXPECT_TRUE(session->execute({"CREATE TABLE t (s TEXT)"}));
    write_config_for(directory / "first.db");
    // The session above is still open on second.db, yet this statement reaches first.db and finds
    // its row, because it goes by the file as it is now.
    EXPECT_EQ(*run({"SELECT s FROM t"}), (Rows{{"first"}}));
}

TEST_P(FreshConfig, UnreadableFileFailsTheStatement) {
    write_config("{\"db_name\": \"\xff\"}");
    auto rows = run({"SELECT 1"});
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().text, "Failed to read config: stream did not contain valid UTF-8");
    EXPECT_EQ(lines().back(), "error Failed to read config: stream did not contain valid UTF-8");
    auto session = Session::open();
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().text, rows.error().text);
}

}  // namespace
}  // namespace tessaro::sql::testing
