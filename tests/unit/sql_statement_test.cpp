// Run statement and sessions, with each driver.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "sql_database.hpp"

namespace tessaro::sql::testing {
namespace {

using Statements = SqlDatabase;
TESSARO_SQL_ON_EACH_DRIVER(Statements);

// Compares whole lines, level prefix included; a line that merely contains the text does not
// count.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::ranges::find(lines, line) != lines.end();
}

TEST_P(Statements, NullAndEmptyTextStayApart) {
    const Rows rows = must({"SELECT 1, NULL, '', 'x'"});
    ASSERT_EQ(rows.size(), 1u);
    // Column values arrive as text, so the integer 1 is "1"; NULL alone becomes nullopt, and ''
    // stays a string of length zero.
    EXPECT_EQ(rows[0], (Row{"1", std::nullopt, "", "x"}));
}

TEST_P(Statements, RowsComeInOrderWithAllColumns) {
    must({"CREATE TABLE t (n INTEGER, s TEXT)"});
    must({"INSERT INTO t VALUES (1, 'a'), (2, NULL), (3, 'c')"});
    EXPECT_EQ(must({"SELECT n, s FROM t ORDER BY n"}), (Rows{{"1", "a"}, {"2", std::nullopt}, {"3", "c"}}));
}

TEST_P(Statements, LongValuesAreReadWhole) {
    must({"CREATE TABLE t (n INTEGER, s TEXT)"});
    // The lengths sit just below, on and just above 512 and 1024, where reading in pieces could
    // lose or repeat a byte at the seam; 5000 needs several pieces at those sizes, and 0 must come
    // back as an empty text, not as NULL.
    for (const std::size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 1022u, 1023u, 1024u, 5000u}) {
        std::string value;
        // The alphabet repeats every 26 characters, which does not divide 512: index 512 holds
        // 's', not 'a', so a dropped or doubled block of that size changes the text.
        for (std::size_t i = 0; i < length; ++i) value += static_cast<char>('a' + i % 26);
        must({"INSERT INTO t VALUES (?, ?)", {static_cast<std::int64_t>(length), value}});
        // The length doubles as the key, so each round reads back its own row from the growing
        // table.
        const Rows rows = must({"SELECT s FROM t WHERE n = ?", {static_cast<std::int64_t>(length)}});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], value) << length << " bytes";
    }
}

TEST_P(Statements, LongValueWithEuroSignsConvertsAcrossPieces) {
    // 600 euro signs are 600 bytes in windows-1252 and 1800 bytes in UTF-8.
    std::string euros;
    for (int i = 0; i < 600; ++i) euros += "€";
    must({"CREATE TABLE t (s TEXT)"});
    must({"INSERT INTO t VALUES (?)", {euros}});
    // length() of a text counts characters, which would be 600 in either encoding; the cast to
    // BLOB makes it count bytes, so the stored encoding shows.
    EXPECT_EQ(stored("SELECT length(CAST(s AS BLOB)) FROM t"), std::to_string(driver().stored_form(euros).size()));
    EXPECT_EQ(must({"SELECT s FROM t"}), (Rows{{euros}}));
}

TEST_P(Statements, EuroSignIsByte80OnTheWire) {
    // The sandbox driver decodes what it receives as windows-1252 before it stores UTF-8: the text
    // arrives intact only when the euro sign travelled as byte 80.
    const std::string euro_hex = driver().stores_windows_1252 ? "80" : "E282AC";
    must({"CREATE TABLE t (s TEXT)"});
    must({"INSERT INTO t VALUES (?)", {std::string("5 € für Müller")}});
    // Two separate checks: the first compares what lies in the database with the driver's stored
    // form, the second that reading turns it back into the original UTF-8.
    EXPECT_EQ(stored("SELECT s FROM t"), driver().stored_form("5 € für Müller"));
    EXPECT_EQ(must({"SELECT s FROM t"}), (Rows{{"5 € für Müller"}}));
    // In the statement text as well.
    EXPECT_EQ(must({"SELECT '€', hex('€')"}), (Rows{{"€", euro_hex}}));
}

TEST_P(Statements, CharactersOutsideWindows1252ArriveAsCharacterReferences) {
    must({"CREATE TABLE t (s TEXT)"});
    must({"INSERT INTO t VALUES (?)", {std::string("Ω 😀")}});
    // The numbers are decimal code points: U+03A9 is 937 and U+1F600 is 128512. The emoji gives
    // one reference for the whole character, not one for each UTF-16 half.
    EXPECT_EQ(stored("SELECT s FROM t"), "&#937; &#128512;");
    // A literal in the statement text takes the same conversion as a parameter.
    must({"UPDATE t SET s = 'Ω'"});
    EXPECT_EQ(stored("SELECT s FROM t"), "&#937;");
}

TEST_P(Statements, ParametersAreStoredLiterally) {
    must({"CREATE TABLE t (a TEXT, b INTEGER, c TEXT)"});
    // Holds both kinds of quote, a statement end, a comment mark and a placeholder; pasted into
    // the statement text, it would change the statement.
    const std::string nasty = "O'Brien\"; DROP TABLE t; -- ?";
    must({"INSERT INTO t VALUES (?, ?, ?)", {nasty, std::int64_t{-4711}, nullptr}});
    // typeof(c) tells a real NULL from a text or an empty string.
    EXPECT_EQ(must({"SELECT a, b, c, typeof(c) FROM t"}), (Rows{{nasty, "-4711", std::nullopt, "null"}}));
    EXPECT_EQ(stored("SELECT a FROM t"), nasty);
    // NULL compares as unknown: no row matches.
    EXPECT_TRUE(must({"SELECT a FROM t WHERE a = ?", {optional_param(std::optional<std::string>())}}).empty());
}

TEST_P(Statements, StatementIsLoggedWithoutItsParameters) {
    must({"SELECT ?", {std::string("geheim")}});
    const auto log = lines();
    EXPECT_TRUE(has_line(log, "info SQL: SELECT ?"));
    // The value may not turn up in any line, whatever its level, not just in the one that shows
    // the statement.
    for (const auto& line : log) EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
    // The connection string starts with "Driver=" and also carries the password, so no part of it
    // belongs in the log.
    for (const auto& line : log) EXPECT_EQ(line.find("Driver="), std::string::npos) << line;
}

TEST_P(Statements, WithoutResultSetIsEmptyAndSaysSo) {
    must({"CREATE TABLE t (n INTEGER)"});
    // Drops the lines of the CREATE TABLE, since the whole log is compared below.
    forget_lines();
    // The table is empty and the UPDATE changes nothing; the extra log line comes from the missing
    // result set, not from a count of changed rows.
    EXPECT_TRUE(must({"UPDATE t SET n = 2 WHERE n = 1"}).empty());
    EXPECT_EQ(lines(), (std::vector<std::string>{"info SQL: UPDATE t SET n = 2 WHERE n = 1",
                                                 "info Query executed, no data returned"}));
}

TEST_P(Statements, SelectWithoutRowsHasNoNoDataLine) {
    must({"CREATE TABLE t (n INTEGER)"});
    forget_lines();
    // A SELECT has a result set even with no rows in it, so the caller gets the same empty Rows as
    // for an UPDATE, but the log stays at one line.
    EXPECT_TRUE(must({"SELECT n FROM t"}).empty());
    EXPECT_EQ(lines(), (std::vector<std::string>{"info SQL: SELECT n FROM t"}));
}

TEST_P(Statements, SyntaxErrorIsTheDriverDiagnostic) {
    auto rows = run(config, {"SELEC 1"});
    ASSERT_FALSE(rows);
    // Only the frame and the words "syntax error" are checked, because state, number and wording
    // are the driver's own.
    EXPECT_TRUE(rows.error().text.starts_with("State: ")) << rows.error().text;
    EXPECT_NE(rows.error().text.find(", Native error: "), std::string::npos);
    EXPECT_NE(rows.error().text.find(", Message: "), std::string::npos);
    EXPECT_NE(rows.error().text.find("syntax error"), std::string::npos) << rows.error().text;
    EXPECT_EQ(rows.error().status, 500u);
    // The log carries the same text that the caller receives, behind the level "error".
    EXPECT_TRUE(has_line(lines(), "error " + rows.error().text));
}

TEST_P(Statements, MissingDriverFailsWithTheDriverManagersText) {
    // A driver name odbcinst.ini does not know is taken as a library to load, as unixODBC takes it;
    // the text is unixODBC's.
    const std::string library = (directory / "no-such-driver.so").string();
    // One name is a full path and the other a plain name with spaces; both must appear unchanged
    // in the quoted part of the message.
    for (const std::string& driver : {library, std::string("Adaptive Server Enterprise")}) {
        config.db_driver_name = driver;
        auto rows = run(config, {"SELECT 1"});
        ASSERT_FALSE(rows);
        EXPECT_EQ(rows.error().text,
                  "State: 01000, Native error: 0, Message: [unixODBC][Driver Manager]Can't open lib '" + driver +
                      "' : file not found");
        EXPECT_TRUE(has_line(lines(), "error " + rows.error().text));
    }
}

TEST_P(Statements, ALibraryThatIsNoDriverFailsWithTheDriverManagersText) {
    Dl_info library{};
    // dladdr tells which loaded file contains sqlite3_open. That file exists and can be opened, so
    // the failure comes one step later than with a missing library: at the driver's first handle.
    // A return of 0 would mean that no file was found.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&sqlite3_open), &library), 0);
    config.db_driver_name = library.dli_fname;
    auto rows = run(config, {"SELECT 1"});
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().text,
              "State: IM004, Native error: 0, Message: [unixODBC][Driver Manager]Driver's SQLAllocHandle on "
              "SQL_HANDLE_HENV failed");
}

TEST_P(Statements, UnopenableDatabaseFailsWithTheDriversText) {
    // SQLite creates a missing database file but not a missing directory, so the open has to fail.
    config.db_name = (directory / "missing" / "business.db").string();
    auto rows = run(config, {"SELECT 1"});
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().text, driver().unopenable(config.db_name));
}

TEST_P(Statements, SessionKeepsOneConnection) {
    auto session = Session::open(config);
    ASSERT_TRUE(session) << session.error().text;
    // A temporary table is visible only to the connection that created it, so finding the row
    // again proves that the session did not reconnect between statements.
    ASSERT_TRUE(session->execute({"CREATE TEMP TABLE scratch (n INTEGER)"}));
    ASSERT_TRUE(session->execute({"INSERT INTO scratch VALUES (7)"}));
    EXPECT_EQ(*session->execute({"SELECT n FROM scratch"}), (Rows{{"7"}}));
    // A statement of its own runs on another connection, where the temporary table is not.
    EXPECT_FALSE(run(config, {"SELECT n FROM scratch"}));

    // The connection, with its temporary table, moves along; the session left behind must answer
    // with an error instead of using a connection it no longer has.
    Session moved = std::move(*session);
    EXPECT_EQ(*moved.execute({"SELECT n FROM scratch"}), (Rows{{"7"}}));
    EXPECT_FALSE(session->execute({"SELECT 1"}));
}

TEST_P(Statements, UncommittedTransactionEndsWithTheSession) {
    must({"CREATE TABLE t (n INTEGER)"});
    {
        auto session = Session::open(config);
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->execute({"BEGIN TRANSACTION"}));
        ASSERT_TRUE(session->execute({"INSERT INTO t VALUES (1)"}));
        // Within the transaction the row is there, so the zero below comes from the rollback and
        // not from an INSERT that did nothing.
        EXPECT_EQ(*session->execute({"SELECT COUNT(*) FROM t"}), (Rows{{"1"}}));
    }
    // The block has ended and destroyed the session without a COMMIT.
    EXPECT_EQ(must({"SELECT COUNT(*) FROM t"}), (Rows{{"0"}}));
}

TEST_P(Statements, TwoSessionsInParallel) {
    must({"CREATE TABLE t (who TEXT, n INTEGER)"});
    auto first = Session::open(config);
    auto second = Session::open(config);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->execute({"BEGIN TRANSACTION"}));
    ASSERT_TRUE(first->execute({"INSERT INTO t VALUES ('first', 1)"}));
    // The second session does not see the first one's open transaction.
    EXPECT_EQ(*second->execute({"SELECT COUNT(*) FROM t"}), (Rows{{"0"}}));
    ASSERT_TRUE(first->execute({"COMMIT"}));
    // After the commit the second session sees the row without being reopened.
    EXPECT_EQ(*second->execute({"SELECT who FROM t"}), (Rows{{"first"}}));

    // And both work at the same time from two threads.
    auto work = [&](Session& session, const std::string& who) {
        // Each thread stays on its own session; the tests do not share one session between
        // threads.
        for (int i = 0; i < 50; ++i) {
            auto rows = session.execute({"SELECT ?, ?", {who, std::int64_t{i}}});
            // A failing ASSERT leaves only the lambda, so that thread ends early while the other
            // goes on and both can still be joined.
            ASSERT_TRUE(rows) << rows.error().text;
            // The row must carry the thread's own name and counter; results mixed up between the
            // connections would show here.
            EXPECT_EQ(*rows, (Rows{{who, std::to_string(i)}}));
        }
    };
    // std::thread copies or moves its arguments unless they are wrapped in std::ref, and the work
    // must run on the existing session.
    std::thread a(work, std::ref(*first), "a");
    std::thread b(work, std::ref(*second), "b");
    // Both threads must be finished before the sessions they refer to are destroyed at the end of
    // the test.
    a.join();
    b.join();
}

}  // namespace
}  // namespace tessaro::sql::testing
