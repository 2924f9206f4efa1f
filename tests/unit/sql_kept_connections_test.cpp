// Kept connections (db_keep_connections) through the database access, with each driver: which
// connection is kept, which is reused, which is closed, and what the counters behind /metrics say.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "metrics.hpp"
#include "sql/connection.hpp"
#include "sql_database.hpp"

namespace tessaro::sql::testing {
namespace {

// Pins how a statement's text is classed, which the session tests below depend on: a connection
// that ran a statement of unknown effect is not kept. Case and leading blanks do not matter. A
// trailing semicolon is accepted, but a second statement after it makes the effect unknown.
TEST(SessionEffect, ReadFromTheStatementText) {
    struct Case {
        const char* text;
        SessionEffect effect;
    };
    const Case cases[] = {
        {"SELECT KundenNr FROM Kunden WHERE KundenNr = ?", SessionEffect::none},
        {"  select 1", SessionEffect::none},
        {"INSERT INTO t VALUES (1)", SessionEffect::none},
        {"UPDATE t SET n = 2", SessionEffect::none},
        {"DELETE FROM t", SessionEffect::none},
        {"LOCK TABLE WVZusatz IN EXCLUSIVE MODE", SessionEffect::none},
        {"SELECT 1;", SessionEffect::none},
        {"BEGIN TRANSACTION", SessionEffect::begins},
        {"begin tran", SessionEffect::begins},
        {"COMMIT", SessionEffect::commits},
        {"COMMIT TRANSACTION", SessionEffect::commits},
        {"commit work", SessionEffect::commits},
        {"ROLLBACK", SessionEffect::rolls_back},
        {"ROLLBACK TRANSACTION", SessionEffect::rolls_back},
        {"BEGIN", SessionEffect::unknown},  // a block, not a transaction
        {"COMMIT something", SessionEffect::unknown},
        {"SET ROWCOUNT 10", SessionEffect::unknown},
        {"SET CHAINED ON", SessionEffect::unknown},
        {"USE other", SessionEffect::unknown},
        {"EXEC sp_who", SessionEffect::unknown},
        {"CREATE TEMP TABLE scratch (n INTEGER)", SessionEffect::unknown},
        {"CREATE TABLE #scratch (n INT)", SessionEffect::unknown},
        {"SELECT n INTO #scratch FROM t", SessionEffect::unknown},
        {"SELECT 1; SET ROWCOUNT 1", SessionEffect::unknown},
        {"", SessionEffect::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(session_effect(c.text), c.effect) << c.text;
}

// What the counters say, from the start of a test on.
struct Counts {
    std::uint64_t opened = 0;
    std::uint64_t reused = 0;
    std::uint64_t idle = 0;
    std::uint64_t dead = 0;
    std::uint64_t changed = 0;
    // The number of connections kept at this moment, not a running total, so unlike the other
    // fields it can fall.
    std::int64_t kept = 0;
    // Comparing whole values means that a counter a test does not name must be zero, so an
    // unexpected reuse or discard fails the test too.
    bool operator==(const Counts&) const = default;
    friend void PrintTo(const Counts& c, std::ostream* out) {
        *out << "opened " << c.opened << ", reused " << c.reused << ", discarded idle " << c.idle << " dead " << c.dead
             << " changed " << c.changed << ", kept " << c.kept;
    }
};

// The values are given by position and must stay in the order of the fields of Counts.
Counts counts_now() {
    return {metrics::db_connections_opened(),
            metrics::db_connections_reused(),
            metrics::db_connections_discarded(metrics::Discard::idle),
            metrics::db_connections_discarded(metrics::Discard::dead),
            metrics::db_connections_discarded(metrics::Discard::changed),
            metrics::db_connections_kept()};
}

// Runs the statements with up to two connections kept and measures the counters against their
// values at the start of the test, since they go on counting across tests in the process.
class KeptConnections : public SqlDatabase {
protected:
    void SetUp() override {
        SqlDatabase::SetUp();
        config.db_keep_connections = "2";
        start = counts_now();
    }
    void TearDown() override {
        // Kept connections outlive the statements that opened them. They are closed before the
        // base deletes the database files, and so that the next test starts with none kept.
        close_kept_connections();
        SqlDatabase::TearDown();
    }
    // Totals are given as the difference from start, while kept is passed on as it is; that is
    // right only because a test begins with no kept connection.
    Counts counts() const {
        Counts now = counts_now();
        return {now.opened - start.opened, now.reused - start.reused,   now.idle - start.idle,
                now.dead - start.dead,     now.changed - start.changed, now.kept};
    }
    Counts start;
};
TESSARO_SQL_ON_EACH_DRIVER(KeptConnections);

TEST_P(KeptConnections, WithoutTheSettingEveryStatementConnects) {
    // The empty string stands for the setting being absent, which is a different case from an
    // explicit 0.
    for (const char* keep : {"", "0"}) {
        if (*keep == '\0')
            config.db_keep_connections.reset();
        else
            config.db_keep_connections = keep;
        // A new baseline for each round, so that both expect exactly three opened connections.
        start = counts_now();
        for (int i = 0; i < 3; ++i) must({"SELECT 1"});
        EXPECT_EQ(counts(), (Counts{.opened = 3})) << keep;
    }
}

TEST_P(KeptConnections, SequentialStatementsShareOneConnection) {
    for (int i = 0; i < 4; ++i) must({"SELECT ?", {std::int64_t{i}}});
    // The first statement opens the connection, the other three reuse it, and it is still kept
    // afterwards.
    EXPECT_EQ(counts(), (Counts{.opened = 1, .reused = 3, .kept = 1}));
}

TEST_P(KeptConnections, AFailedStatementsConnectionIsClosed) {
    EXPECT_FALSE(run(config, {"SELEC 1"}));
    // The failed statement's connection is neither kept nor counted as a discard; the discard
    // counters concern connections that had been kept.
    EXPECT_EQ(counts(), (Counts{.opened = 1}));
    must({"SELECT 1"});
    EXPECT_EQ(counts(), (Counts{.opened = 2, .kept = 1}));
}

TEST_P(KeptConnections, ASessionIsKeptOnlyWhenItEndsAsANewOneBegins) {
    must({"CREATE TABLE t (n INTEGER)"});  // unknown effect: not kept
    ASSERT_EQ(counts(), (Counts{.opened = 1}));
    struct Case {
        std::vector<std::string> statements;
        bool kept;
    };
    // Each case is one session's statements and whether its connection may be kept. An open
    // transaction, a second BEGIN inside one, a failed statement or an unknown effect rules it
    // out; a completed COMMIT or ROLLBACK does not.
    const Case cases[] = {
        {{"BEGIN TRANSACTION", "INSERT INTO t VALUES (1)", "COMMIT"}, true},
        {{"SELECT n FROM t", "UPDATE t SET n = n"}, true},
        {{"BEGIN TRANSACTION", "INSERT INTO t VALUES (2)"}, false},  // left open: discarded with the connection
        {{"BEGIN TRANSACTION", "BEGIN TRANSACTION", "COMMIT"}, false},
        {{"BEGIN TRANSACTION", "INSERT INTO t VALUES (3)", "ROLLBACK"}, true},
        {{"SELECT n FROM t", "SELEC n FROM t"}, false},  // a statement failed
        {{"CREATE TEMP TABLE scratch (n INTEGER)"}, false},
    };
    for (const auto& c : cases) {
        // Starting from none, the gauge read below is 0 or 1 and speaks for this case's session
        // alone.
        close_kept_connections();
        {
            auto session = Session::open(config);
            ASSERT_TRUE(session) << session.error().text;
            // Results are ignored because some cases contain statements that are meant to fail.
            // The session ends with this block, before the gauge is read.
            for (const auto& text : c.statements) (void)session->execute({text});
        }
        EXPECT_EQ(metrics::db_connections_kept(), c.kept ? 1 : 0) << c.statements.back();
    }
    // What a session left open ended with its connection.
    EXPECT_EQ(must({"SELECT n FROM t ORDER BY n"}), (Rows{{"1"}}));
}

TEST_P(KeptConnections, AConnectionOfItsOwnIsNeverReusedNorKept) {
    must({"SELECT 1"});
    ASSERT_EQ(counts(), (Counts{.opened = 1, .kept = 1}));
    for (int i = 0; i < 2; ++i) {
        auto rows = run_on_own_connection(config, {"SELECT 1"});
        ASSERT_TRUE(rows) << rows.error().text;
    }
    // Both calls opened a connection although one was idle, making 1 + 2 = 3 opened, none reused,
    // and the kept one untouched.
    EXPECT_EQ(counts(), (Counts{.opened = 3, .kept = 1}));
}

TEST_P(KeptConnections, AtMostTheConfiguredNumberStaysIdle) {
    {
        // Holding the sessions in the vector keeps all three open at once, so none can reuse
        // another's connection. They end together with the block, and only two of the three
        // connections fit the limit.
        std::vector<Session> sessions;
        for (int i = 0; i < 3; ++i) {
            auto session = Session::open(config);
            ASSERT_TRUE(session) << session.error().text;
            ASSERT_TRUE(session->execute({"SELECT 1"}));
            sessions.push_back(std::move(*session));
        }
    }
    EXPECT_EQ(counts(), (Counts{.opened = 3, .kept = 2}));
    // Lowered to one: the surplus goes at the next statement.
    config.db_keep_connections = "1";
    must({"SELECT 1"});
    // Of the two kept connections one is closed as changed and the other serves the statement,
    // then is kept again.
    EXPECT_EQ(counts(), (Counts{.opened = 3, .reused = 1, .changed = 1, .kept = 1}));
    // Switched off: every kept one goes.
    config.db_keep_connections = "0";
    must({"SELECT 1"});
    // The last kept connection is closed, bringing changed to 2, and the statement opens a fourth
    // that is not kept.
    EXPECT_EQ(counts(), (Counts{.opened = 4, .reused = 1, .changed = 2, .kept = 0}));
}

TEST_P(KeptConnections, AChangedConnectionStringClosesTheKeptOnes) {
    must({"SELECT 1"});
    config.db_user = "someone";  // the drivers ignore it; the connection string changes
    must({"SELECT 1"});
    // The connection kept under the old string is closed, not reused, and the new one takes its
    // place.
    EXPECT_EQ(counts(), (Counts{.opened = 2, .changed = 1, .kept = 1}));
    must({"SELECT 1"});
    EXPECT_EQ(counts(), (Counts{.opened = 2, .reused = 1, .changed = 1, .kept = 1}));
}

TEST_P(KeptConnections, AnIdleOneIsClosedAfterTheKeepSeconds) {
    config.db_keep_seconds = "1";
    // Taken before the statement, so the time measured from here is never shorter than the idle
    // time and the lower bound of one second below holds on a slow machine too.
    const auto kept_at = std::chrono::steady_clock::now();
    must({"SELECT 1"});
    ASSERT_EQ(counts(), (Counts{.opened = 1, .kept = 1}));
    // The loop only reads counters, so the connection has to be closed without another statement
    // prompting it. Ten seconds bound the wait if that never happens.
    while (counts().idle == 0 && std::chrono::steady_clock::now() - kept_at < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(std::chrono::steady_clock::now() - kept_at, std::chrono::seconds(1));
    EXPECT_EQ(counts(), (Counts{.opened = 1, .idle = 1}));
    must({"SELECT 1"});
    EXPECT_EQ(counts(), (Counts{.opened = 2, .idle = 1, .kept = 1}));
}

TEST_P(KeptConnections, ADeadOneIsFoundBeforeUseAndNeverUsed) {
    if (driver().name != "sandbox") GTEST_SKIP() << "the SQLite ODBC driver does not notice a replaced file";
    must({"CREATE TABLE t (s TEXT)"});
    must({"INSERT INTO t VALUES ('old')"});
    must({"SELECT s FROM t"});
    // The test needs an idle connection to the old file; without one the SELECT below would
    // connect afresh and prove nothing.
    ASSERT_EQ(counts().kept, 1);
    // The database is replaced under its name, as a server restarts on a restored database (the
    // old log files removed, the new file renamed into place, as scripts/sandbox-db does).
    const auto replacement = directory / "replacement.db";
    create_database(replacement);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(replacement.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (s TEXT); INSERT INTO t VALUES ('new')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // SQLite finds these log files by the database's name, so leftovers would be taken for the new
    // file's. Removing one that does not exist is no error.
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    // The rename gives the name to the new file, while a connection already open still refers to
    // the old one. Reading through it would return 'old'.
    std::filesystem::rename(replacement, file);
    EXPECT_EQ(must({"SELECT s FROM t"}), (Rows{{"new"}}));
    EXPECT_EQ(counts().dead, 1u);
}

TEST_P(KeptConnections, SettingsThatAreNoWholeNumbersAreRefusedAndKeepNothing) {
    EXPECT_TRUE(check_keep_settings(config));
    // The empty string is refused as well, unlike an absent setting, and so is a leading blank.
    for (const char* text : {"x", "-1", "1.5", "", " 2"}) {
        config.db_keep_connections = text;
        auto checked = check_keep_settings(config);
        ASSERT_FALSE(checked) << text;
        EXPECT_EQ(checked.error().text,
                  "db_keep_connections in config.json must be a whole number of 0 or more, not \"" + std::string(text) +
                      "\"");
        // With a valid number here, the refusal below can only come from db_keep_seconds.
        config.db_keep_connections = "2";
        config.db_keep_seconds = text;
        ASSERT_FALSE(check_keep_settings(config)) << text;
        // Cleared so that the next round's message is again about db_keep_connections alone.
        config.db_keep_seconds.reset();
    }
    // A refused value does not stop statements: they run as with 0, each on a connection of its
    // own.
    config.db_keep_connections = "many";
    must({"SELECT 1"});
    must({"SELECT 1"});
    EXPECT_EQ(counts(), (Counts{.opened = 2}));
}

}  // namespace
}  // namespace tessaro::sql::testing
