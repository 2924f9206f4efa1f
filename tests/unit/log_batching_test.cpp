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
    // Waits (up to 5 s) until `count` lines arrived.
    bool wait_for_lines(std::size_t count) {
        for (int i = 0; i < 5000 && lines().size() < count; ++i) std::this_thread::sleep_for(1ms);
        return lines().size() >= count;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override { lines_.emplace_back(msg.payload.data(), msg.payload.size()); }
    void flush_() override { ++writes_; }

private:
    std::vector<std::string> lines_;
    int writes_ = 0;
};

struct Fixture {
    explicit Fixture(std::chrono::milliseconds gather, std::size_t limit = 1 << 20)
        : target(std::make_shared<RecordingSink>()),
          logger("tessaro", std::make_shared<BatchingSink>(target, gather, limit)) {}
    std::shared_ptr<RecordingSink> target;
    spdlog::logger logger;
};

TEST(LogBatching, ALineWhileTheWriterIsIdleIsWrittenAtOnce) {
    Fixture f(1h);
    f.logger.info("first");
    EXPECT_TRUE(f.target->wait_for_lines(1)) << "a lone line waits for no gathering";
    EXPECT_EQ(f.target->writes(), 1);
}

TEST(LogBatching, LinesCloseAfterAWriteGoTogetherInOneWrite) {
    Fixture f(1s);
    f.logger.info("first");
    ASSERT_TRUE(f.target->wait_for_lines(1));
    for (int i = 0; i < 20; ++i) f.logger.info("line {}", i);
    ASSERT_TRUE(f.target->wait_for_lines(21));
    EXPECT_EQ(f.target->writes(), 2) << "the 20 lines after the first went in one write";
    auto lines = f.target->lines();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(lines[i + 1], "line " + std::to_string(i));
}

TEST(LogBatching, WarningsFlushAndAFullBatchDoNotWaitForTheGathering) {
    {
        Fixture f(1h);
        f.logger.info("first");
        ASSERT_TRUE(f.target->wait_for_lines(1));
        f.logger.info("gathered");
        f.logger.warn("careful");
        EXPECT_TRUE(f.target->wait_for_lines(3)) << "a warning is written at once, with what waited before it";
    }
    {
        Fixture f(1h);
        f.logger.info("first");
        ASSERT_TRUE(f.target->wait_for_lines(1));
        f.logger.info("gathered");
        f.logger.flush();
        EXPECT_EQ(f.target->lines().size(), 2u) << "flush() returns once the lines before it are written";
    }
    {
        Fixture f(1h, 64);  // a batch is full after a line or two
        for (int i = 0; i < 100; ++i) f.logger.info("line {} of a burst that fills the batch", i);
        ASSERT_TRUE(f.target->wait_for_lines(100)) << "loggers wait for room; no line is dropped";
        auto lines = f.target->lines();
        for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i) + " of a burst that fills the batch");
    }
}

TEST(LogBatching, TheEndWritesWhatWaits) {
    auto target = std::make_shared<RecordingSink>();
    {
        spdlog::logger logger("tessaro", std::make_shared<BatchingSink>(target, 1h));
        logger.info("first");
        ASSERT_TRUE(target->wait_for_lines(1));
        logger.info("second");
        logger.info("third");
    }
    EXPECT_EQ(target->lines(), (std::vector<std::string>{"first", "second", "third"}));
}

}  // namespace
