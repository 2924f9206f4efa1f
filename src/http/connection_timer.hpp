// A connection's deadline, with its wait in the reactor's timer queue and no memory of its own
// beside the timer: Asio's timers take an operation from the heap for every wait and hold it for as
// long as the wait lasts (on an idle connection, as long as it is open). Here the operation lives
// in the timer; a wait replaced while the reactor still holds the last one's end takes one from the
// heap.
#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/detail/chrono_time_traits.hpp>
#include <boost/asio/detail/timer_queue.hpp>
#include <boost/asio/detail/timer_scheduler.hpp>
#include <boost/asio/detail/wait_op.hpp>
#include <boost/asio/wait_traits.hpp>
#include <chrono>
#include <memory>

namespace tessaro::http {

class ConnectionTimer {
public:
    // Called when the time of wait `arm` has come, while the owner is held: where the owner's
    // handlers run on the thread that runs the reactor, on its executor; otherwise from the reactor,
    // and the owner goes to its executor and asks current(arm) there (a wait replaced or cancelled
    // meanwhile is over unreported).
    using Expired = void (*)(void* owner, unsigned arm);

    ConnectionTimer(const boost::asio::any_io_executor& executor, void* owner, Expired expired);
    ConnectionTimer(const ConnectionTimer&) = delete;
    ConnectionTimer& operator=(const ConnectionTimer&) = delete;
    ~ConnectionTimer();

    // Waits until `at`, in place of the wait pending; `keep` (the owner) is held until the wait
    // is over.
    void wait_until(std::chrono::steady_clock::time_point at, std::shared_ptr<void> keep);
    // Ends the wait pending, without reporting it.
    void cancel();
    // Whether wait `arm` is the one pending (not replaced or cancelled).
    bool current(unsigned arm) const { return arm == arm_; }
    // The owner's handlers run on the thread that runs the reactor (its io_context's executor).
    bool direct() const { return direct_; }

    using Traits = boost::asio::detail::chrono_time_traits<std::chrono::steady_clock,
                                                           boost::asio::wait_traits<std::chrono::steady_clock>>;
    using Queue = boost::asio::detail::timer_queue<Traits>;

private:
    struct Wait final : boost::asio::detail::wait_op {
        explicit Wait(ConnectionTimer* timer);
        static void complete(void* owner, boost::asio::detail::operation* base, const boost::system::error_code&,
                             std::size_t);
        ConnectionTimer* timer;
        std::shared_ptr<void> keep;
        unsigned arm = 0;
        bool embedded = true;
        bool queued = false;
    };
    boost::asio::detail::timer_scheduler& reactor_;  // the reactor (on Windows the I/O completion port)
    Queue& queue_;
    Queue::per_timer_data data_;
    Wait wait_;
    void* owner_;
    Expired expired_;
    unsigned arm_ = 0;  // of the wait that counts
    bool direct_;
};

}  // namespace tessaro::http
