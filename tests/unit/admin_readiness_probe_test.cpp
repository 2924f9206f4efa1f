// The readiness probe: one check at a time, its answer shared by all who asked meanwhile; a check
// over its time limit answers its callers with the time-out and blocks no one after it.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <future>
#include <thread>
#include <vector>

#include "admin/readiness_probe.hpp"

namespace tessaro::admin {
namespace {

// A check that counts its runs and blocks until the test lets it answer.
struct GatedCheck {
    std::atomic<int> runs{0};
    std::promise<Result<void>> gate;
    std::shared_future<Result<void>> outcome = gate.get_future().share();
    std::promise<void> started;

    Result<void> operator()() {
        if (++runs == 1) started.set_value();
        return outcome.get();
    }
};

class ReadinessProbeTest : public ::testing::Test {
protected:
    ReadinessProbeTest() : work(io.get_executor()), io_thread([this] { io.run(); }) {}
    ~ReadinessProbeTest() override {
        // A check still waiting (a test that stopped early) ends, and with it the probe's timer.
        try {
            check.gate.set_value({});
        } catch (const std::future_error&) {
        }
        pool.join();
        work.reset();
        io_thread.join();
    }

    std::shared_ptr<ReadinessProbe> probe(std::chrono::steady_clock::duration limit) {
        return ReadinessProbe::make(
            io.get_executor(), pool.get_executor(), [this] { return check(); }, limit);
    }

    std::future<Result<void>> ask(ReadinessProbe& probe) {
        auto answer = std::make_shared<std::promise<Result<void>>>();
        auto future = answer->get_future();
        probe.ask([answer](Result<void> outcome) { answer->set_value(std::move(outcome)); });
        return future;
    }

    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    std::thread io_thread;
    boost::asio::thread_pool pool{4};
    GatedCheck check;
};

TEST_F(ReadinessProbeTest, CallersWhileACheckRunsShareItsAnswer) {
    auto ready = probe(std::chrono::hours(1));
    std::vector<std::future<Result<void>>> answers;
    answers.push_back(ask(*ready));
    check.started.get_future().wait();
    for (int i = 0; i < 4; ++i) answers.push_back(ask(*ready));
    check.gate.set_value(fail("Unable to connect", 503));
    for (auto& answer : answers) {
        auto outcome = answer.get();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().text, "Unable to connect");
    }
    EXPECT_EQ(check.runs, 1);

    // The next caller starts a new check (this one answers at once: its gate is open).
    EXPECT_FALSE(ask(*ready).get());
    EXPECT_EQ(check.runs, 2);
}

TEST_F(ReadinessProbeTest, ACheckOverItsLimitIsAnsweredAsTimedOutAndNotRunTwice) {
    auto ready = probe(std::chrono::milliseconds(20));
    auto first = ask(*ready).get();  // the check blocks until the gate opens: the limit answers
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().text, "The database did not answer within 20 ms");
    EXPECT_EQ(first.error().status, 503u);
    auto meanwhile = ask(*ready).get();  // at once, from the overdue check
    ASSERT_FALSE(meanwhile);
    EXPECT_EQ(meanwhile.error().text, first.error().text);
    EXPECT_EQ(check.runs, 1);

    // Once the slow check has ended, a caller gets a check of its own.
    check.gate.set_value({});
    bool answered_by_new_check = false;
    for (int i = 0; i < 1000 && !answered_by_new_check; ++i) {
        answered_by_new_check = ask(*ready).get().has_value();
        if (!answered_by_new_check) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(answered_by_new_check);
    EXPECT_GE(check.runs, 2);  // a busy machine may let the new check, too, run over 20 ms
}

}  // namespace
}  // namespace tessaro::admin
