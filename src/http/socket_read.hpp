// A read from a connection's socket that waits for it to become readable without holding a buffer,
// and that tries no read it knows would find the socket empty.
//
// Asio's own reads (1.81) try the socket at once unless the last read saw the end of the stream, so
// the read after an answer mostly finds it empty (EAGAIN) before it waits; waiting first instead
// (async_wait) re-arms the descriptor with epoll_ctl every time. Either costs a system call per
// request, and a pending read holds its buffer for as long as the connection is idle.
//
// A SocketRead sits in the reactor's queue of the socket like a read. The reader's `attempt` runs
// when the reactor reports the socket readable, or at once when it has not been found emptied since
// its last readiness event; it takes its buffer only then. An attempt that read less than it had room
// for emptied the socket: the next one waits for the next edge-triggered event, with no system call.
//
// Where the socket's handlers run on a strand (several threads on one io_context), the attempt cannot
// run inside the reactor: it then runs as the handler of an ordinary wait for readability. So it
// does on Windows, whose I/O completion port has no reactor (socket_read_windows.cpp).
#pragma once
#ifndef _WIN32
#include <boost/asio/detail/reactor.hpp>
#endif
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <memory>

namespace tessaro::http {

// What one attempt to read found.
enum class ReadFound {
    nothing,  // the socket had nothing to read (it would block): the read goes on waiting
    some,     // bytes, and it may hold more
    emptied,  // bytes, and it holds no more now (the attempt read less than it had room for)
    ended,    // the end of the stream or a failure (in the attempt's error code)
};

#ifdef _WIN32
class SocketRead final {
#else
class SocketRead final : boost::asio::detail::reactor_op {
#endif
public:
    // Reads what it can without blocking; never throws.
    using Attempt = ReadFound (*)(void* reader, boost::system::error_code& ec);
    // The read is over: `ec` is the attempt's error, or operation_aborted when the socket was
    // cancelled or closed before.
    using Done = void (*)(void* reader, const boost::system::error_code& ec);

    SocketRead(void* reader, Attempt attempt, Done done);
    SocketRead(const SocketRead&) = delete;
    SocketRead& operator=(const SocketRead&) = delete;

    // Starts the read on `socket`; `keep` (the reader) is held until `done` has run. One read at a
    // time; the socket must stay open or be closed (which ends the read) while it is pending.
    void start(boost::asio::ip::tcp::socket& socket, std::shared_ptr<void> keep);

    bool pending() const { return pending_; }

private:
#ifndef _WIN32
    static status perform(reactor_op* base);
    static void complete(void* owner, boost::asio::detail::operation* base, const boost::system::error_code&,
                         std::size_t);
#endif
    void finish(const boost::system::error_code& ec);
    void wait(boost::asio::ip::tcp::socket& socket);

    void* reader_;
    Attempt attempt_;
    Done done_;
    std::shared_ptr<void> keep_;
#ifndef _WIN32
    boost::asio::detail::reactor* reactor_ = nullptr;  // the socket's, where the attempt runs inside it
#endif
    bool pending_ = false;
};

}  // namespace tessaro::http
