// Windows: the socket's own non-blocking reads and writes (Winsock), through Asio.
#include <boost/asio/error.hpp>

#include "http/transport.hpp"

namespace tessaro::http {
namespace asio = boost::asio;

namespace {
void make_non_blocking(asio::ip::tcp::socket& socket, boost::system::error_code& ec) {
    if (!socket.non_blocking()) socket.non_blocking(true, ec);
}
}  // namespace

ReadFound read_some(asio::ip::tcp::socket& socket, void* data, std::size_t size, std::size_t& got,
                    boost::system::error_code& ec) {
    got = 0;
    make_non_blocking(socket, ec);
    if (ec) return ReadFound::ended;
    got = socket.read_some(asio::buffer(data, size), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
        ec = {};
        return ReadFound::nothing;
    }
    if (ec) return ReadFound::ended;
    return got < size ? ReadFound::emptied : ReadFound::some;
}

std::size_t bytes_in(std::span<const asio::const_buffer> buffers) {
    std::size_t total = 0;
    for (const auto& buffer : buffers) total += buffer.size();
    return total;
}

std::size_t write_some(asio::ip::tcp::socket& socket, std::span<const asio::const_buffer> buffers,
                       boost::system::error_code& ec) {
    const std::size_t total = bytes_in(buffers);
    if (total == 0) return 0;
    make_non_blocking(socket, ec);
    if (ec) return 0;
    const std::size_t n = socket.write_some(buffers, ec);
    if (ec == asio::error::try_again) ec = asio::error::would_block;
    if (!ec && n < total) ec = asio::error::would_block;
    return n;
}

}  // namespace tessaro::http
