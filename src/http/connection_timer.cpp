#include "http/connection_timer.hpp"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/query.hpp>
#include <utility>

namespace tessaro::http {
namespace asio = boost::asio;

namespace {

// The timer queue of an io_context for its connections, served by its reactor (on Windows by its
// I/O completion port).
class ConnectionTimerQueue final : public asio::detail::execution_context_service_base<ConnectionTimerQueue> {
public:
    explicit ConnectionTimerQueue(asio::execution_context& context)
        : execution_context_service_base(context), reactor(asio::use_service<asio::detail::timer_scheduler>(context)) {
#ifndef BOOST_ASIO_HAS_IOCP
        reactor.init_task();
#endif
        reactor.add_timer_queue(queue);
    }
    ~ConnectionTimerQueue() override { reactor.remove_timer_queue(queue); }
    void shutdown() override {}

    asio::detail::timer_scheduler& reactor;
    ConnectionTimer::Queue queue;
};

ConnectionTimerQueue& queue_of(const asio::any_io_executor& executor) {
    return asio::use_service<ConnectionTimerQueue>(asio::query(executor, asio::execution::context));
}

}  // namespace

ConnectionTimer::Wait::Wait(ConnectionTimer* timer_) : wait_op(&Wait::complete), timer(timer_) {}

ConnectionTimer::ConnectionTimer(const asio::any_io_executor& executor, void* owner, Expired expired)
    : reactor_(queue_of(executor).reactor),
      queue_(queue_of(executor).queue),
      wait_(this),
      owner_(owner),
      expired_(expired),
      direct_(executor.target<asio::io_context::executor_type>() != nullptr) {}

ConnectionTimer::~ConnectionTimer() = default;

void ConnectionTimer::wait_until(std::chrono::steady_clock::time_point at, std::shared_ptr<void> keep) {
    cancel();
    // The timer's own operation, unless the reactor still holds the end of the last wait in it (or
    // the reactor may run on another thread than the owner: then each wait has one of its own).
    Wait* wait = &wait_;
    if (!direct_ || wait_.queued) {
        wait = new Wait(this);
        wait->embedded = false;
    }
    wait->queued = true;
    wait->arm = ++arm_;
    wait->keep = std::move(keep);
    wait->ec_ = {};
    reactor_.schedule_timer(queue_, at, data_, wait);
}

void ConnectionTimer::cancel() {
    ++arm_;
    reactor_.cancel_timer(queue_, data_);
}

// The reactor's end of a wait (the time came, or it was cancelled); `owner` null when the
// io_context shuts down with it pending.
void ConnectionTimer::Wait::complete(void* owner, asio::detail::operation* base, const boost::system::error_code&,
                                     std::size_t) {
    auto* wait = static_cast<Wait*>(base);
    auto keep = std::move(wait->keep);
    ConnectionTimer* timer = wait->timer;
    const unsigned arm = wait->arm;
    const bool came = !wait->ec_;
    if (wait->embedded)
        wait->queued = false;
    else
        delete wait;
    if (!owner || !came) return;
    if (timer->direct_ && arm != timer->arm_) return;
    timer->expired_(timer->owner_, arm);
}

}  // namespace tessaro::http
