// Windows: every read is an ordinary wait for readability (a zero-byte read on the I/O completion
// port), then the attempt on the socket's executor.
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

}  // namespace tessaro::http
