// Windows: every read is an ordinary wait for readability (a zero-byte read on the I/O completion
// port), then the attempt on the socket's executor.
#include <boost/asio/post.hpp>
#include <utility>

#include "http/socket_read.hpp"

namespace tessaro::http {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

SocketRead::SocketRead(void* reader, Attempt attempt, Done done) : reader_(reader), attempt_(attempt), done_(done) {}

void SocketRead::start(tcp::socket& socket, std::shared_ptr<void> keep) {
    keep_ = std::move(keep);
    pending_ = true;
    wait(socket);
}

void SocketRead::finish(const boost::system::error_code& ec) {
    pending_ = false;
    // The reader may go with its last reference, and this operation with it.
    auto keep = std::move(keep_);
    done_(reader_, ec);
}

void SocketRead::wait(tcp::socket& socket) {
    boost::system::error_code ec;
    auto found = attempt_(reader_, ec);
    if (found != ReadFound::nothing) {
        asio::post(socket.get_executor(), [this, ec, keep = keep_] { finish(ec); });
        return;
    }
    socket.async_wait(tcp::socket::wait_read, [this, &socket, keep = keep_](const boost::system::error_code& ec) {
        if (ec) return finish(ec);
        wait(socket);
    });
}

}  // namespace tessaro::http
