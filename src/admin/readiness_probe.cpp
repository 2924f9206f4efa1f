#include "admin/readiness_probe.hpp"

#include <boost/asio/post.hpp>

#include "sql/sql.hpp"

namespace tessaro::admin {

std::shared_ptr<ReadinessProbe> ReadinessProbe::make(const boost::asio::any_io_executor& timers,
                                                     boost::asio::any_io_executor blocking, Check check,
                                                     std::chrono::steady_clock::duration limit) {
    return std::make_shared<ReadinessProbe>(timers, std::move(blocking), std::move(check), limit);
}

ReadinessProbe::ReadinessProbe(const boost::asio::any_io_executor& timers, boost::asio::any_io_executor blocking,
                               Check check, std::chrono::steady_clock::duration limit)
    : blocking_(std::move(blocking)), check_(std::move(check)), limit_(limit), timer_(timers) {}

Error ReadinessProbe::overdue() const {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit_).count();
    return Error{"The database did not answer within " + std::to_string(ms) + " ms", 503};
}

void ReadinessProbe::ask(Done done) {
    std::unique_lock lock(mutex_);
    if (running_ && overdue_) {
        lock.unlock();
        return done(std::unexpected(overdue()));
    }
    waiting_.push_back(std::move(done));
    if (running_) return;
    running_ = true;
    overdue_ = false;
    auto generation = ++generation_;
    timer_.expires_after(limit_);
    timer_.async_wait([self = shared_from_this(), generation](const boost::system::error_code& ec) {
        if (!ec) self->expire(generation);
    });
    boost::asio::post(blocking_, [self = shared_from_this(), generation] {
        Result<void> outcome;
        try {
            outcome = self->check_();
        } catch (const std::exception& e) {
            outcome = fail(e.what(), 503);
        }
        self->finish(generation, std::move(outcome));
    });
}

void ReadinessProbe::finish(std::uint64_t generation, Result<void> outcome) {
    std::vector<Done> answered;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        running_ = false;
        overdue_ = false;
        timer_.cancel();
        answered.swap(waiting_);
    }
    for (auto& done : answered) done(outcome);
}

void ReadinessProbe::expire(std::uint64_t generation) {
    std::vector<Done> answered;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !running_) return;
        overdue_ = true;
        answered.swap(waiting_);
    }
    for (auto& done : answered) done(std::unexpected(overdue()));
}

Result<void> check_database() {
    auto rows = sql::run_on_own_connection({"SELECT 1"});
    if (!rows) return std::unexpected(std::move(rows.error()));
    return {};
}

}  // namespace tessaro::admin
