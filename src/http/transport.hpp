// What the sessions do with a connection's stream, plain or TLS alike: one attempt to read or
// write that does not block, and the wait for the stream to take more.
#pragma once
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <span>

#include "http/socket_read.hpp"
#include "http/tls_socket.hpp"

namespace tessaro::http {

inline boost::asio::ip::tcp::socket& socket_of(boost::asio::ip::tcp::socket& socket) { return socket; }
inline boost::asio::ip::tcp::socket& socket_of(TlsSocket& stream) { return stream.socket(); }

// Reads into [data, data + size) what has arrived: `got` bytes (see ReadFound); the end of the
// stream is asio::error::eof.
ReadFound read_some(boost::asio::ip::tcp::socket& socket, void* data, std::size_t size, std::size_t& got,
                    boost::system::error_code& ec);
inline ReadFound read_some(TlsSocket& stream, void* data, std::size_t size, std::size_t& got,
                           boost::system::error_code& ec) {
    return stream.read(data, size, got, ec);
}

// Sends what the stream takes now of `buffers`; answers the bytes taken, with would_block when
// that is not all of them.
std::size_t write_some(boost::asio::ip::tcp::socket& socket, std::span<const boost::asio::const_buffer> buffers,
                       boost::system::error_code& ec);
std::size_t write_some(TlsSocket& stream, std::span<const boost::asio::const_buffer> buffers,
                       boost::system::error_code& ec);

// Calls `handler(ec)` when the stream may take more after a write_some that would block.
template <class Handler>
void wait_to_write(boost::asio::ip::tcp::socket& socket, Handler&& handler) {
    socket.async_wait(boost::asio::ip::tcp::socket::wait_write, std::forward<Handler>(handler));
}
template <class Handler>
void wait_to_write(TlsSocket& stream, Handler&& handler) {
    stream.socket().async_wait(
        stream.wants_write() ? boost::asio::ip::tcp::socket::wait_write : boost::asio::ip::tcp::socket::wait_read,
        std::forward<Handler>(handler));
}

// The bytes `buffers` hold together.
std::size_t bytes_in(std::span<const boost::asio::const_buffer> buffers);

}  // namespace tessaro::http
