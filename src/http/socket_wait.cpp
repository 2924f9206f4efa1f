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

// The reader's reference travels with the handler, not beside it: a handler the io_context destroys
// unrun at its end (the service stopping) then lets the reader go, as the reactor's read does.
void SocketRead::wait(tcp::socket& socket) {
    boost::system::error_code ec;
    auto found = attempt_(reader_, ec);
    if (found != ReadFound::nothing) {
        // Completed through the executor, as a read that found its bytes at once.
        asio::post(socket.get_executor(), [this, ec, keep = std::move(keep_)]() mutable {
            keep_ = std::move(keep);
            finish(ec);
        });
        return;
    }
    socket.async_wait(tcp::socket::wait_read,
                      [this, &socket, keep = std::move(keep_)](const boost::system::error_code& ec) mutable {
                          keep_ = std::move(keep);
                          if (ec) return finish(ec);
                          wait(socket);
                      });
}

}  // namespace tessaro::http
