// What a read through SocketRead does on every system: its end, and the ordinary wait for
// readability followed by the attempt (on Linux the fallback of the reactor's read, on Windows
// every read).
#include <boost/asio/post.hpp>
#include <utility>

#include "http/socket_read.hpp"

namespace tessaro::http {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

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
        // Completed through the executor, as a read that found its bytes at once.
        asio::post(socket.get_executor(), [this, ec, keep = keep_] { finish(ec); });
        return;
    }
    socket.async_wait(tcp::socket::wait_read, [this, &socket, keep = keep_](const boost::system::error_code& ec) {
        if (ec) return finish(ec);
        wait(socket);
    });
}

}  // namespace tessaro::http
