// The heap count behind the global operator new and delete, and the limit it enforces.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "memory_limit.hpp"
#include "sql_database.hpp"

namespace tessaro::sql::testing {
namespace {

// An allocation must raise the count by at least its size, and its release must take that size off
// again, for the plain, the aligned and the container path alike.
TEST(MemoryLimit, AllocationsShowInTheCount) {
    const std::size_t before = memory::allocated();
    // The volatile pointer makes the address observable, so an optimizer cannot drop the new and
    // delete pair as unused.
    char* volatile block = static_cast<char*>(::operator new(10'000'000));
    // A lower bound, not an exact sum: the count may hold more than the bytes asked for.
    EXPECT_GE(memory::allocated(), before + 10'000'000);
    ::operator delete(block);
    EXPECT_LT(memory::allocated(), before + 10'000'000);

    char* volatile aligned = static_cast<char*>(::operator new (1'000'000, std::align_val_t{4096}));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 4096, 0u);
    EXPECT_GE(memory::allocated(), before + 1'000'000);
    ::operator delete (aligned, std::align_val_t{4096});

    {
        std::vector<char> vector(5'000'000);
        EXPECT_GE(memory::allocated(), before + 5'000'000);
    }
    EXPECT_LT(memory::allocated(), before + 5'000'000);
}

TEST(MemoryLimit, AllocationAboveTheLimitIsRefused) {
    const std::size_t before = memory::allocated();
    // A request for exactly the limit is refused as well, not only one above it.
    EXPECT_THROW((void)::operator new(memory::limit), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](memory::limit + 1, std::align_val_t{64}), std::bad_alloc);
    // The nothrow forms report the same refusal as a null pointer.
    EXPECT_EQ(::operator new(memory::limit, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](memory::limit, std::align_val_t{64}, std::nothrow), nullptr);
    // Exact equality: a refused request must not stay in the count, or every refusal would shrink
    // what is left.
    EXPECT_EQ(memory::allocated(), before);
    // The process goes on allocating afterwards.
    auto small = std::make_unique<int>(7);
    EXPECT_EQ(*small, 7);
}

using MemoryLimitQuery = SqlDatabase;
// The alias gives these tests a suite name of their own on the shared fixture.
TESSARO_SQL_ON_EACH_DRIVER(MemoryLimitQuery);

TEST_P(MemoryLimitQuery, AbortsWhenTheResultWouldPassNineTenths) {
    must({"CREATE TABLE t (n INTEGER)"});
    must({"INSERT INTO t VALUES (1), (2), (3)"});
    {
        // Take the count just below nine tenths: the first fetched row passes it.
        char* volatile ballast = static_cast<char*>(::operator new(memory::limit / 10 * 9 - memory::allocated()));
        forget_lines();
        auto rows = run(config, {"SELECT n FROM t"});
        ::operator delete(ballast);
        // Checked only after the ballast is gone: a failing ASSERT leaves the test at once and
        // would keep the block, with later tests starting next to the limit.
        ASSERT_FALSE(rows);
        EXPECT_EQ(rows.error().text, "Memory limit reached, abort query");
        EXPECT_EQ(lines().back(), "error Memory limit reached, abort query");
    }
    EXPECT_EQ(must({"SELECT COUNT(*) FROM t"}), (Rows{{"3"}}));
}

TEST_P(MemoryLimitQuery, ValueTooLargeForTheLimitEndsTheStatement) {
    must({"CREATE TABLE t (s TEXT)"});
    must({"INSERT INTO t VALUES (zeroblob(2000000))"});
    // Leaves about 1,000,000 bytes free, while hex() turns the 2,000,000 byte blob into 4,000,000
    // characters.
    char* volatile ballast = static_cast<char*>(::operator new(memory::limit - memory::allocated() - 1'000'000));
    auto rows = run(config, {"SELECT hex(s) FROM t"});
    ::operator delete(ballast);
    ASSERT_FALSE(rows);
    // Who runs out first depends on the driver: either its own allocation fails and comes back as
    // a diagnostic, or the query is aborted with the limit's text.
    EXPECT_EQ(rows.error().text, driver().allocates_under_the_limit
                                     ? "State: HY001, Native error: 1, Message: Memory allocation error"
                                     : "Memory limit reached, abort query");
    // The failure was orderly: the next statement runs.
    EXPECT_EQ(must({"SELECT length(s) FROM t"}), (Rows{{"2000000"}}));
}

}  // namespace
}  // namespace tessaro::sql::testing
