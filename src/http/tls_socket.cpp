#include "http/tls_socket.hpp"

#include <openssl/err.h>
#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <cerrno>
#include <new>
#include <span>
#include <utility>

#include "http/transport.hpp"

namespace tessaro::http {
namespace asio = boost::asio;

namespace {
boost::system::error_code system_error(int number) {
    return boost::system::error_code(number, asio::error::get_system_category());
}
}  // namespace

// The BIO reads and writes the socket without blocking; a socket that has nothing to give or
// takes nothing now is a retry, as for OpenSSL's own socket BIO.
BIO_METHOD* TlsSocket::methods() {
    static BIO_METHOD* const methods = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tessaro socket");
        if (!made) return made;
        BIO_meth_set_read_ex(made, bio_read);
        BIO_meth_set_write_ex(made, bio_write);
        BIO_meth_set_ctrl(made, bio_ctrl);
        return made;
    }();
    return methods;
}

int TlsSocket::bio_read(BIO* bio, char* out, std::size_t size, std::size_t* read) {
    auto* self = static_cast<TlsSocket*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
#ifdef _WIN32
    boost::system::error_code ec;
    if (!self->socket_.non_blocking()) self->socket_.non_blocking(true, ec);
    const std::size_t got = ec ? 0 : self->socket_.read_some(asio::buffer(out, size), ec);
    if (!ec) {
        *read = got;
        self->read_short_ = got < size;
        return 1;
    }
    if (ec == asio::error::eof) {
        self->at_end_ = true;
    } else if (ec == asio::error::would_block || ec == asio::error::try_again) {
        BIO_set_retry_read(bio);
    } else {
        self->socket_errno_ = ec.value();
    }
    return 0;
#else
    for (;;) {
        ssize_t n = ::recv(self->socket_.native_handle(), out, size, MSG_DONTWAIT);
        if (n > 0) {
            *read = static_cast<std::size_t>(n);
            self->read_short_ = static_cast<std::size_t>(n) < size;
            return 1;
        }
        if (n == 0) {
            self->at_end_ = true;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_read(bio);
        } else {
            self->socket_errno_ = errno;
        }
        return 0;
    }
#endif
}

int TlsSocket::bio_write(BIO* bio, const char* in, std::size_t size, std::size_t* written) {
    auto* self = static_cast<TlsSocket*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
#ifdef _WIN32
    boost::system::error_code ec;
    if (!self->socket_.non_blocking()) self->socket_.non_blocking(true, ec);
    const std::size_t sent = ec ? 0 : self->socket_.write_some(asio::buffer(in, size), ec);
    if (!ec) {
        *written = sent;
        return 1;
    }
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
        BIO_set_retry_write(bio);
    } else {
        self->socket_errno_ = ec.value();
    }
    return 0;
#else
    for (;;) {
        ssize_t n = ::send(self->socket_.native_handle(), in, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            *written = static_cast<std::size_t>(n);
            return 1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_write(bio);
        } else {
            self->socket_errno_ = errno;
        }
        return 0;
    }
#endif
}

long TlsSocket::bio_ctrl(BIO* bio, int command, long, void*) {
    switch (command) {
        case BIO_CTRL_FLUSH:
            return 1;
        case BIO_CTRL_EOF:
            return static_cast<TlsSocket*>(BIO_get_data(bio))->at_end_ ? 1 : 0;
        default:
            return 0;
    }
}

TlsSocket::TlsSocket(asio::ip::tcp::socket socket, SSL_CTX* context) : socket_(std::move(socket)) {
    BIO_METHOD* bio_methods = methods();
    ssl_ = bio_methods ? SSL_new(context) : nullptr;
    BIO* bio = ssl_ ? BIO_new(bio_methods) : nullptr;
    if (!bio) {
        SSL_free(ssl_);
        throw std::bad_alloc();
    }
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl_, bio, bio);
    SSL_set_accept_state(ssl_);
    // One read takes all that has arrived (not a record header, then its body); the record buffers
    // go while they are empty; a write may end after whole records, and resume from a copy.
    SSL_set_read_ahead(ssl_, 1);
    SSL_set_mode(ssl_, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

TlsSocket::TlsSocket(TlsSocket&& other) noexcept
    : socket_(std::move(other.socket_)),
      ssl_(std::exchange(other.ssl_, nullptr)),
      wants_write_(other.wants_write_),
      read_short_(other.read_short_),
      at_end_(other.at_end_),
      socket_errno_(other.socket_errno_) {
    if (ssl_) BIO_set_data(SSL_get_rbio(ssl_), this);
}

TlsSocket::~TlsSocket() { SSL_free(ssl_); }

// What a call that did not succeed means. The thread's OpenSSL error queue is left empty, as
// SSL_get_error needs it before each call.
boost::system::error_code TlsSocket::failure(int result) {
    int error = SSL_get_error(ssl_, result);
    if (error != SSL_ERROR_SSL) ERR_clear_error();
    switch (error) {
        case SSL_ERROR_WANT_READ:
            wants_write_ = false;
            return asio::error::would_block;
        case SSL_ERROR_WANT_WRITE:
            wants_write_ = true;
            return asio::error::would_block;
        case SSL_ERROR_ZERO_RETURN:
            return asio::error::eof;
        case SSL_ERROR_SYSCALL:
            if (socket_errno_) return system_error(std::exchange(socket_errno_, 0));
            return asio::ssl::error::stream_truncated;
        default:
            break;
    }
    unsigned long reason = ERR_get_error();
    ERR_clear_error();
    if (ERR_GET_LIB(reason) == ERR_LIB_SSL && ERR_GET_REASON(reason) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
        return asio::ssl::error::stream_truncated;
    if (reason == 0)
        return socket_errno_ ? system_error(std::exchange(socket_errno_, 0)) : asio::error::connection_reset;
    return boost::system::error_code(static_cast<int>(reason), asio::error::get_ssl_category());
}

boost::system::error_code TlsSocket::handshake() {
    int result = SSL_do_handshake(ssl_);
    if (result == 1) return {};
    return failure(result);
}

ReadFound TlsSocket::read(void* data, std::size_t size, std::size_t& got, boost::system::error_code& ec) {
    got = 0;
    read_short_ = false;
    int result = SSL_read_ex(ssl_, data, size, &got);
    if (result == 1) {
        // Records already read (or decrypted bytes) still wait in OpenSSL: the next read takes them.
        if (SSL_has_pending(ssl_)) return ReadFound::some;
        return read_short_ ? ReadFound::emptied : ReadFound::some;
    }
    ec = failure(result);
    if (ec == asio::error::would_block && !wants_write_) {
        ec = {};
        return ReadFound::nothing;
    }
    return ReadFound::ended;
}

std::size_t TlsSocket::write(const void* data, std::size_t size, boost::system::error_code& ec) {
    std::size_t taken = 0;
    while (taken < size) {
        std::size_t written = 0;
        int result = SSL_write_ex(ssl_, static_cast<const char*>(data) + taken, size - taken, &written);
        if (result != 1) {
            ec = failure(result);
            break;
        }
        taken += written;
    }
    return taken;
}

std::size_t write_some(TlsSocket& stream, std::span<const boost::asio::const_buffer> buffers,
                       boost::system::error_code& ec) {
    std::size_t taken = 0;
    for (const auto& buffer : buffers) {
        if (buffer.size() == 0) continue;
        std::size_t n = stream.write(buffer.data(), buffer.size(), ec);
        taken += n;
        if (ec) break;
    }
    return taken;
}

}  // namespace tessaro::http
