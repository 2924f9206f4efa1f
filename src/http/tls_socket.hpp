// TLS on a connection's socket, with OpenSSL reading and writing the socket itself (through a BIO of
// our own): the bytes pass through OpenSSL's record buffers only, which it frees whenever they are
// empty (SSL_MODE_RELEASE_BUFFERS), so an idle connection holds none. Every call is a single
// attempt that does not block; waiting for the socket is the caller's (SocketRead, or a wait for
// writability when a write or the handshake `wants_write()`).
#pragma once
#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>

#include "http/socket_read.hpp"

namespace tessaro::http {

class TlsSocket {
public:
    // A server-side TLS connection on `socket` (throws std::bad_alloc when OpenSSL has no memory).
    TlsSocket(boost::asio::ip::tcp::socket socket, SSL_CTX* context);
    TlsSocket(TlsSocket&& other) noexcept;
    TlsSocket& operator=(TlsSocket&&) = delete;
    ~TlsSocket();

    boost::asio::ip::tcp::socket& socket() { return socket_; }
    SSL* native_handle() { return ssl_; }
    boost::asio::any_io_executor get_executor() { return socket_.get_executor(); }

    // One step of the server handshake: done, or would_block (see wants_write()), or its failure.
    boost::system::error_code handshake();

    // Decrypts into `data` what has arrived (reading the socket when OpenSSL needs more): `got`
    // bytes; `emptied` when the socket was read dry. The end of the stream is eof after the
    // client's close_notify, ssl::error::stream_truncated without one; would_block (ended) when
    // OpenSSL has to write first and the socket takes nothing now (wants_write()).
    ReadFound read(void* data, std::size_t size, std::size_t& got, boost::system::error_code& ec);

    // Encrypts and sends what the socket takes now of `data`; answers the bytes taken. would_block
    // when it takes no more (wait for wants_write() ? writability : readability, then write the
    // rest, starting with the same bytes).
    std::size_t write(const void* data, std::size_t size, boost::system::error_code& ec);

    // The last would_block waits for the socket to take more (else for it to have more to read).
    bool wants_write() const { return wants_write_; }

private:
    boost::system::error_code failure(int result);
    static BIO_METHOD* methods();
    static int bio_read(BIO* bio, char* out, std::size_t size, std::size_t* read);
    static int bio_write(BIO* bio, const char* in, std::size_t size, std::size_t* written);
    static long bio_ctrl(BIO* bio, int command, long number, void* pointer);

    boost::asio::ip::tcp::socket socket_;
    SSL* ssl_ = nullptr;
    bool wants_write_ = false;
    bool read_short_ = false;  // the BIO's last read got less than it asked for
    bool at_end_ = false;      // the BIO read the end of the stream
    int socket_errno_ = 0;     // the error of the BIO's last failed socket call
};

}  // namespace tessaro::http
