#include "http/transport.hpp"

#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <boost/asio/error.hpp>
#include <cerrno>

namespace tessaro::http {
namespace asio = boost::asio;

namespace {
boost::system::error_code system_error(int number) {
    return boost::system::error_code(number, asio::error::get_system_category());
}
}  // namespace

ReadFound read_some(asio::ip::tcp::socket& socket, void* data, std::size_t size, std::size_t& got,
                    boost::system::error_code& ec) {
    got = 0;
    for (;;) {
        ssize_t n = ::recv(socket.native_handle(), data, size, MSG_DONTWAIT);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return got < size ? ReadFound::emptied : ReadFound::some;
        }
        if (n == 0) {
            ec = asio::error::eof;
            return ReadFound::ended;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadFound::nothing;
        ec = system_error(errno);
        return ReadFound::ended;
    }
}

std::size_t bytes_in(std::span<const asio::const_buffer> buffers) {
    std::size_t total = 0;
    for (const auto& buffer : buffers) total += buffer.size();
    return total;
}

std::size_t write_some(asio::ip::tcp::socket& socket, std::span<const asio::const_buffer> buffers,
                       boost::system::error_code& ec) {
    std::array<iovec, 4> vectors{};
    std::size_t count = 0;
    std::size_t total = 0;
    for (const auto& buffer : buffers) {
        if (buffer.size() == 0) continue;
        if (count == vectors.size()) break;
        vectors[count++] = iovec{const_cast<void*>(buffer.data()), buffer.size()};
        total += buffer.size();
    }
    if (total == 0) return 0;
    msghdr message{};
    message.msg_iov = vectors.data();
    message.msg_iovlen = count;
    for (;;) {
        // One buffer (most answers: a short body joins its head) goes without a vector for the
        // kernel to copy in.
        ssize_t n = count == 1 ? ::send(socket.native_handle(), vectors[0].iov_base, vectors[0].iov_len,
                                        MSG_DONTWAIT | MSG_NOSIGNAL)
                               : ::sendmsg(socket.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            if (static_cast<std::size_t>(n) < total) ec = asio::error::would_block;
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR) continue;
        ec = errno == EAGAIN || errno == EWOULDBLOCK ? boost::system::error_code(asio::error::would_block)
                                                     : system_error(errno);
        return 0;
    }
}

}  // namespace tessaro::http
