// The in-process queues and the table-lock sequence.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "sql/counter_lock.hpp"
#include "sql/table_lock.hpp"
#include "sql_database.hpp"

namespace tessaro::sql::testing {
namespace {

using CounterLock = SqlDatabase;
TESSARO_SQL_ON_EACH_DRIVER(CounterLock);

// Read-and-advance of counter rows in separate statements, each on its own connection, as the
// number ranges are kept: unique only because of the counter lock (one for the table, whichever
// row a thread advances).
TEST_P(CounterLock, ConcurrentAllocationsNeverShareANumber) {
    must({"CREATE TABLE Nummernkreise (Nr INTEGER, Aktuell INTEGER)"});
    must({"INSERT INTO Nummernkreise VALUES (13, 100), (14, 500)"});
    constexpr int threads = 6;
    constexpr int rounds = 15;
    std::mutex collected_guard;
    std::multiset<std::uint32_t> collected;
    auto allocate = [&](std::uint32_t range) {
        for (int i = 0; i < rounds; ++i) {
            const auto number = with_counter_lock(LockedTable::nummernkreise, [&]() -> Result<std::uint32_t> {
                auto rows = run(config, {"SELECT Aktuell FROM Nummernkreise WHERE Nr = ?", {std::int64_t{range}}});
                if (!rows) return std::unexpected(rows.error());
                auto current = single_number(*rows);
                if (!current) return std::unexpected(current.error());
                const std::uint32_t next = current->value() + 1;
                auto written =
                    run(config, {"UPDATE Nummernkreise SET Aktuell = " + std::to_string(next) + " WHERE Nr = ?",
                                 {std::int64_t{range}}});
                if (!written) return std::unexpected(written.error());
                return next;
            });
            ASSERT_TRUE(number) << number.error().text;
            const std::lock_guard hold(collected_guard);
            collected.insert(*number);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(allocate, t % 2 == 0 ? 13u : 14u);
    for (auto& worker : workers) worker.join();

    const std::set<std::uint32_t> unique(collected.begin(), collected.end());
    EXPECT_EQ(unique.size(), collected.size());
    EXPECT_EQ(must({"SELECT Aktuell FROM Nummernkreise ORDER BY Nr"}),
              (Rows{{std::to_string(100 + threads / 2 * rounds)}, {std::to_string(500 + threads / 2 * rounds)}}));
}

TEST(CounterLockKeys, SameKeySameLockOtherKeyOtherLock) {
    EXPECT_EQ(&counter_mutex(LockedTable::auftrag_pos_ww), &counter_mutex(LockedTable::auftrag_pos_ww));
    for (std::size_t a = 0; a < locked_table_names.size(); ++a)
        for (std::size_t b = a + 1; b < locked_table_names.size(); ++b)
            EXPECT_NE(&counter_mutex(static_cast<LockedTable>(a)), &counter_mutex(static_cast<LockedTable>(b)));
    // Holding one key does not block another.
    const int inner = with_counter_lock(
        LockedTable::vorgang, [] { return with_counter_lock(LockedTable::vorgang_klass_prot, [] { return 42; }); });
    EXPECT_EQ(inner, 42);
    // The lock is released when f returns.
    EXPECT_TRUE(counter_mutex(LockedTable::vorgang).try_lock());
    counter_mutex(LockedTable::vorgang).unlock();
}

using TableLock = SqlDatabase;
TESSARO_SQL_ON_EACH_DRIVER(TableLock);

TEST_P(TableLock, FailingStepStopsTheSequenceAndLeavesNothing) {
    // With the sandbox driver the lock is taken and the work fails after its insert; SQLite has no
    // LOCK TABLE, so there the lock is the failing step and the work never runs. Either way no
    // COMMIT is sent and the open transaction ends with the session.
    must({"CREATE TABLE WVZusatz (WVZusatzNr INTEGER)"});
    bool worked = false;
    {
        auto session = Session::open(config);
        ASSERT_TRUE(session);
        forget_lines();
        auto outcome =
            with_table_locks(*session, {LockedTable::wv_zusatz}, [&](Session& locked) -> Result<std::uint32_t> {
                worked = true;
                if (auto inserted = locked.execute({"INSERT INTO WVZusatz VALUES (57)"}); !inserted)
                    return std::unexpected(inserted.error());
                return fail("Schritt fehlgeschlagen");
            });
        ASSERT_FALSE(outcome);
        EXPECT_EQ(worked, driver().locks_tables);
        if (driver().locks_tables)
            EXPECT_EQ(outcome.error().text, "Schritt fehlgeschlagen");
        else
            EXPECT_TRUE(outcome.error().text.starts_with("State: ")) << outcome.error().text;
        const auto log = lines();
        EXPECT_EQ(log.at(0), "info SQL: BEGIN TRANSACTION");
        EXPECT_EQ(log.at(2), "info SQL: LOCK TABLE WVZusatz IN EXCLUSIVE MODE");
        for (const auto& line : log) EXPECT_NE(line, "info SQL: COMMIT");
    }
    EXPECT_EQ(must({"SELECT COUNT(*) FROM WVZusatz"}), (Rows{{"0"}}));
}

TEST_P(TableLock, TablesAreLockedInTheOneOrderWhateverTheOrderGiven) {
    must({"CREATE TABLE AuftragPosWW (Id INTEGER)"});
    must({"CREATE TABLE ArtikelFiliale (FilialeNr INTEGER)"});
    auto session = Session::open(config);
    ASSERT_TRUE(session);
    forget_lines();
    auto outcome = with_table_locks(
        *session, {LockedTable::artikel_filiale, LockedTable::auftrag_pos_ww, LockedTable::artikel_filiale},
        [](Session&) -> Result<int> { return 1; });
    std::vector<std::string> sent;
    for (const auto& line : lines())
        if (line.starts_with("info SQL: ")) sent.push_back(line.substr(10));
    if (driver().locks_tables) {
        ASSERT_TRUE(outcome) << outcome.error().text;
        EXPECT_EQ(sent, (std::vector<std::string>{"BEGIN TRANSACTION", "LOCK TABLE AuftragPosWW IN EXCLUSIVE MODE",
                                                  "LOCK TABLE ArtikelFiliale IN EXCLUSIVE MODE", "COMMIT"}));
    } else {
        ASSERT_FALSE(outcome);
        EXPECT_EQ(sent, (std::vector<std::string>{"BEGIN TRANSACTION", "LOCK TABLE AuftragPosWW IN EXCLUSIVE MODE"}));
    }
}

// Every table in the lock order is one the business database has, under the name the statement uses.
TEST(LockedTables, EveryNameIsATableOfTheSchema) {
    const std::string schema = [] {
        std::ifstream in(TESSARO_SOURCE_DIR "/sandbox/schema.sql");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    ASSERT_FALSE(schema.empty());
    for (std::size_t i = 0; i < locked_table_names.size(); ++i) {
        const std::string name(table_name(static_cast<LockedTable>(i)));
        EXPECT_NE(schema.find("CREATE TABLE " + name + " ("), std::string::npos) << name;
    }
}

TEST(SingleNumber, FirstColumnOfFirstRow) {
    EXPECT_EQ(*single_number(Rows{}), std::nullopt);
    EXPECT_EQ(*single_number(Rows{{std::nullopt}}), std::nullopt);
    EXPECT_EQ(*single_number(Rows{{"41", "x"}, {"7"}}), 41u);
    EXPECT_FALSE(single_number(Rows{{"4.5"}}));
}

}  // namespace
}  // namespace tessaro::sql::testing
