// Failed statements leave nothing behind: handles are freed on every path.
#include <gtest/gtest.h>
#include <malloc.h>

#include "memory_limit.hpp"
#include "sql_database.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the runtime replaces malloc, so glibc's mallinfo2 would not see the
// allocations; the runtime's own count is used instead.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tessaro::sql::testing {
namespace {

// Bytes currently allocated by malloc in the whole process (C libraries included).
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

using FailedConnections = SqlDatabase;
TESSARO_SQL_ON_EACH_DRIVER(FailedConnections);

TEST_P(FailedConnections, TenThousandLeaveTheHeapAsItWas) {
    // Logging is off so that recorded failure lines do not count as heap growth.
    spdlog::get("tessaro::sql")->set_level(spdlog::level::off);
    ApiConfig missing_driver = config;
    missing_driver.db_driver_name = (directory / "no-such-driver.so").string();
    ApiConfig missing_database = config;
    missing_database.db_name = (directory / "missing" / "business.db").string();
    auto fail_many = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Even rounds fail on a driver file that does not exist, odd rounds on a database in a
            // missing directory, so both ways to fail a connect are covered equally.
            ASSERT_FALSE(run(i % 2 == 0 ? missing_driver : missing_database, {"SELECT 1"}));
        }
    };
    fail_many(200);  // first-use allocations of the driver manager and the logger
    const std::size_t heap = heap_in_use();
    const std::size_t counted = memory::allocated();
    fail_many(10'000);
    // The slack is 65,536 bytes for 10,000 failures. A leak of 16 bytes in just one of the two
    // kinds would add 5,000 * 16 = 80,000 bytes and be noticed.
    EXPECT_LT(heap_in_use(), heap + 64 * 1024) << "heap grew by " << heap_in_use() - heap;
    EXPECT_EQ(memory::allocated(), counted);
}

TEST_P(FailedConnections, FailedStatementsOnASessionLeaveTheHeapAsItWas) {
    spdlog::get("tessaro::sql")->set_level(spdlog::level::off);
    auto session = Session::open(config);
    ASSERT_TRUE(session);
    auto fail_many = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // One session serves all rounds, so closing the connection cannot hide what a failed
            // statement left allocated. The text alternates between a syntax error and a missing
            // table.
            ASSERT_FALSE(
                session->execute({i % 2 == 0 ? "SELEC 1" : "SELECT * FROM missing WHERE a = ?", {std::string("x")}}));
        }
    };
    fail_many(200);
    const std::size_t heap = heap_in_use();
    fail_many(10'000);
    EXPECT_LT(heap_in_use(), heap + 64 * 1024) << "heap grew by " << heap_in_use() - heap;
}

}  // namespace
}  // namespace tessaro::sql::testing
