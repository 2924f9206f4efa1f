// The pool for blocking work (database calls, file access): a fixed number of threads, of which
// the one that went idle last is woken first. Work that arrives one piece at a time so keeps
// running on one thread, whose stack, heap arena and caches are warm, and spreads over more
// threads only as far as the pieces overlap. (Asio's thread_pool wakes its idle threads in turn,
// which put each request on the thread that had waited longest: measurably slower per request.)
#pragma once
#include <boost/asio/execution.hpp>
#include <boost/asio/execution_context.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro::http {

class BlockingPool : public boost::asio::execution_context {
public:
    class executor_type;

    // Starts `threads` threads (at least one); throws std::system_error when one cannot start.
    explicit BlockingPool(std::size_t threads);
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    executor_type get_executor() noexcept;

    // Runs `job` on an idle thread (the one idle the shortest time) or, when all are busy, on the
    // first that becomes free. After join() began, a job may no longer run.
    void submit(std::move_only_function<void()> job);

    // Runs what is queued, then ends the threads and waits for them.
    void join();

    // Threads waiting for work now.
    std::size_t idle_threads();

private:
    struct Worker {
        std::thread thread;
        std::condition_variable wake;
        std::move_only_function<void()> job;  // handed over by submit() with the wake-up
        bool woken = false;
    };
    void run(Worker& self);

    std::mutex mutex_;
    std::deque<std::move_only_function<void()>> queue_;
    std::vector<Worker*> idle_;  // the most recently idle last
    std::vector<std::unique_ptr<Worker>> workers_;
    bool stopping_ = false;
};

// An Asio executor over the pool (boost::asio::post, any_io_executor).
class BlockingPool::executor_type {
public:
    explicit executor_type(BlockingPool& pool) noexcept : pool_(&pool) {}

    template <typename F>
    void execute(F&& f) const {
        pool_->submit(std::move_only_function<void()>(std::forward<F>(f)));
    }
    BlockingPool& query(boost::asio::execution::context_t) const noexcept { return *pool_; }
    static constexpr boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) noexcept {
        return boost::asio::execution::blocking.never;
    }
    executor_type require(boost::asio::execution::blocking_t::never_t) const noexcept { return *this; }
    friend bool operator==(const executor_type&, const executor_type&) noexcept = default;

private:
    BlockingPool* pool_;
};

inline BlockingPool::executor_type BlockingPool::get_executor() noexcept { return executor_type(*this); }

}  // namespace tessaro::http
