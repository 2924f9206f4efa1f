// The writer thread's front: lines reach the target in the order logged; a line while the writer
// is idle is written at once; lines close after a write go together in one write; warnings,
// flush() and a full batch cut the wait short; nothing waiting is lost at the end.
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log.hpp"

namespace {

using namespace std::chrono_literals;
using tessaro::log::BatchingSink;

// Records the messages it is given and the writes (flushes) that ended a batch.
class RecordingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    // Waits (up to 5 s) until `count` writes ended.
    bool wait_for_writes(int count) {
        for (int i = 0; i < 5000 && writes() < count; ++i) std::this_thread::sleep_for(1ms);
        return writes() >= count;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines_.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override { ++writes_; }

private:
    std::vector<std::string> lines_;
    int writes_ = 0;
};

struct Fixture {
    explicit Fixture(std::chrono::milliseconds gather, std::size_t limit = 1 << 20)
        : target(std::make_shared<RecordingSink>()),
          logger(std::make_unique<spdlog::logger>("tessaro", std::make_shared<BatchingSink>(target, gather, limit))) {}
    std::shared_ptr<RecordingSink> target;
    std::unique_ptr<spdlog::logger> logger;  // reset(): the sink writes what waits and ends
};

using Clock = std::chrono::steady_clock;

TEST(LogBatching, ALineWhileTheWriterIsIdleIsWrittenAtOnce) {
    Fixture f(50ms);
    f.logger->info("first");
    ASSERT_TRUE(f.target->wait_for_writes(1));
    std::this_thread::sleep_for(300ms);  // the gathering after that write is long over: the writer is idle
    f.logger->info("second");
    EXPECT_TRUE(f.target->wait_for_writes(2)) << "a line while the writer is idle wakes it";
    EXPECT_EQ(f.target->lines(), (std::vector<std::string>{"first", "second"}));
}

TEST(LogBatching, LinesCloseAfterAWriteWaitAndGoTogetherInOneWrite) {
    Fixture f(1h);
    f.logger->info("first");
    ASSERT_TRUE(f.target->wait_for_writes(1));
    for (int i = 0; i < 20; ++i) f.logger->info("line {}", i);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(f.target->lines().size(), 1u) << "the lines after a write wait for the gathering";
    f.logger.reset();
    EXPECT_EQ(f.target->writes(), 2) << "the 20 lines went in one write";
    auto lines = f.target->lines();
    ASSERT_EQ(lines.size(), 21u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(lines[i + 1], "line " + std::to_string(i));
}

// Each case gathers for a minute; what must not wait for it is done well within seconds.
TEST(LogBatching, WarningsFlushAndAFullBatchDoNotWaitForTheGathering) {
    {
        Fixture f(1min);
        f.logger->info("first");
        ASSERT_TRUE(f.target->wait_for_writes(1));
        f.logger->info("gathered");
        f.logger->warn("careful");
        EXPECT_TRUE(f.target->wait_for_writes(2)) << "a warning is written at once, with what waited before it";
        EXPECT_EQ(f.target->lines(), (std::vector<std::string>{"first", "gathered", "careful"}));
    }
    {
        Fixture f(1min);
        f.logger->info("first");
        ASSERT_TRUE(f.target->wait_for_writes(1));
        f.logger->info("gathered");
        auto started = Clock::now();
        f.logger->flush();
        EXPECT_LT(Clock::now() - started, 10s) << "flush() did not wait for the gathering";
        EXPECT_EQ(f.target->lines().size(), 2u) << "flush() returns once the lines before it are written";
    }
    {
        Fixture f(1min, 64);  // one line fills a batch
        auto started = Clock::now();
        for (int i = 0; i < 4; ++i) f.logger->info("line {} of a burst that fills the batch", i);
        EXPECT_TRUE(f.target->wait_for_writes(4)) << "a full batch is written at once";
        EXPECT_LT(Clock::now() - started, 10s) << "loggers waited for room, not for the gathering";
        auto lines = f.target->lines();
        ASSERT_EQ(lines.size(), 4u) << "no line is dropped";
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(lines[i], "line " + std::to_string(i) + " of a burst that fills the batch");
    }
}

TEST(LogBatching, TheEndWritesWhatWaits) {
    Fixture f(1h);
    f.logger->info("first");
    ASSERT_TRUE(f.target->wait_for_writes(1));
    f.logger->info("second");
    f.logger->info("third");
    f.logger.reset();
    EXPECT_EQ(f.target->lines(), (std::vector<std::string>{"first", "second", "third"}));
}

}  // namespace
