// The pool for blocking work: the thread idle the shortest time takes the next job, jobs that
// overlap run side by side up to the pool's size, the rest wait their turn, join() runs what is
// queued, and Asio's post reaches it through an any_io_executor.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "http/blocking_pool.hpp"

namespace tessaro::http {
namespace {

using namespace std::chrono_literals;

// Waits (up to 5 s) until every thread of `pool` waits for work.
bool all_idle(BlockingPool& pool, std::size_t threads) {
    for (int i = 0; i < 5000 && pool.idle_threads() != threads; ++i) std::this_thread::sleep_for(1ms);
    return pool.idle_threads() == threads;
}

TEST(BlockingPool, JobsOneAtATimeStayOnTheThreadIdleTheShortestTime) {
    BlockingPool pool(4);
    ASSERT_TRUE(all_idle(pool, 4));
    std::set<std::thread::id> threads;
    for (int i = 0; i < 20; ++i) {
        std::promise<std::thread::id> ran;
        pool.submit([&ran] { ran.set_value(std::this_thread::get_id()); });
        threads.insert(ran.get_future().get());
        ASSERT_TRUE(all_idle(pool, 4));
    }
    EXPECT_EQ(threads.size(), 1u);
}

TEST(BlockingPool, OverlappingJobsRunSideBySideUpToItsSize) {
    BlockingPool pool(3);
    std::atomic<int> arrived{0};
    std::atomic<int> met{0};
    for (int i = 0; i < 3; ++i)
        pool.submit([&] {
            // Each waits (up to 5 s) until all three run at once.
            ++arrived;
            for (int wait = 0; wait < 5000 && arrived < 3; ++wait) std::this_thread::sleep_for(1ms);
            if (arrived == 3) ++met;
        });
    pool.join();
    EXPECT_EQ(met, 3);
}

TEST(BlockingPool, MoreJobsThanThreadsWaitTheirTurnAndJoinRunsThemAll) {
    BlockingPool pool(2);
    std::atomic<int> ran{0};
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    for (int i = 0; i < 50; ++i)
        pool.submit([&] {
            int now = ++running;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(1ms);
            --running;
            ++ran;
        });
    pool.join();
    EXPECT_EQ(ran, 50);
    EXPECT_EQ(most, 2) << "both threads worked side by side, never more";
}

TEST(BlockingPool, AJobThatThrowsEndsItselfNotItsThread) {
    BlockingPool pool(1);
    pool.submit([] { throw std::runtime_error("escaped"); });
    std::promise<std::thread::id> ran;
    pool.submit([&] { ran.set_value(std::this_thread::get_id()); });
    auto future = ran.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());
}

TEST(BlockingPool, AsioPostRunsAMoveOnlyHandlerThroughAnyIoExecutor) {
    BlockingPool pool(2);
    boost::asio::any_io_executor executor = pool.get_executor();
    std::promise<int> got;
    boost::asio::post(executor, [value = std::make_unique<int>(42), &got] { got.set_value(*value); });
    auto answer = got.get_future();
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(answer.get(), 42);
}

}  // namespace
}  // namespace tessaro::http
