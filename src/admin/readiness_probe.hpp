// The readiness check of the admin's /ready: one probe of the business database at a time, its
// answer shared by every caller that asked while it ran.
#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "error.hpp"

namespace tessaro::admin {

class ReadinessProbe : public std::enable_shared_from_this<ReadinessProbe> {
public:
    // The check itself; it blocks (it reaches the database).
    using Check = std::function<Result<void>()>;
    // The answer: empty when ready, else why not.
    using Done = std::function<void(Result<void>)>;

    // `check` runs on `blocking`; the time limit is kept by a timer on `timers`.
    static std::shared_ptr<ReadinessProbe> make(const boost::asio::any_io_executor& timers,
                                                boost::asio::any_io_executor blocking, Check check,
                                                std::chrono::steady_clock::duration limit = std::chrono::seconds(2));

    // Calls `done` exactly once, on another thread or this one: with the outcome of the probe
    // running now (a new one starts when none is), or with a time-out failure when that probe has
    // not answered within the limit of its start. A probe over its limit is not abandoned: until
    // it ends, callers are told at once that it is overdue, and no second one starts.
    void ask(Done done);

    ReadinessProbe(const boost::asio::any_io_executor& timers, boost::asio::any_io_executor blocking, Check check,
                   std::chrono::steady_clock::duration limit);

private:
    void finish(std::uint64_t generation, Result<void> outcome);
    void expire(std::uint64_t generation);
    Error overdue() const;

    boost::asio::any_io_executor blocking_;
    Check check_;
    std::chrono::steady_clock::duration limit_;
    std::mutex mutex_;
    boost::asio::steady_timer timer_;  // used under mutex_
    bool running_ = false;
    bool overdue_ = false;
    std::uint64_t generation_ = 0;  // the probe running now, or the last one
    std::vector<Done> waiting_;
};

// The check of the service: "SELECT 1" on the business database, connected for it alone.
Result<void> check_database();

}  // namespace tessaro::admin
