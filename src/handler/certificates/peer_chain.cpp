#include "handler/certificates/peer_chain.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/platform.hpp"

namespace tessaro::handler {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* cipher_list = "DEFAULT:!aNULL:!eNULL:!MD5:!3DES:!DES:!RC4:!IDEA:!SEED:!aDSS:!SRP:!PSK";

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

#ifdef _WIN32
using Native = SOCKET;
constexpr Native no_socket = INVALID_SOCKET;
int poll_sockets(pollfd* sockets, unsigned long count, int timeout) { return ::WSAPoll(sockets, count, timeout); }
void close_socket(Native fd) { ::closesocket(fd); }
std::string socket_error_text(int error) {
    const char* text = platform::socket_error_text(error);
    return text != nullptr ? text : std::system_category().message(error);
}
int last_socket_error() { return ::WSAGetLastError(); }
bool connect_in_progress(int error) { return error == WSAEWOULDBLOCK; }
Native open_socket(int family, int type, int protocol) {
    Native fd = ::socket(family, type, protocol);
    u_long non_blocking = 1;
    if (fd != no_socket && ::ioctlsocket(fd, FIONBIO, &non_blocking) != 0) {
        ::closesocket(fd);
        return no_socket;
    }
    return fd;
}
#else
using Native = int;
constexpr Native no_socket = -1;
int poll_sockets(pollfd* sockets, nfds_t count, int timeout) { return ::poll(sockets, count, timeout); }
void close_socket(Native fd) { ::close(fd); }
std::string socket_error_text(int error) { return std::strerror(error); }
int last_socket_error() { return errno; }
bool connect_in_progress(int error) { return error == EINPROGRESS; }
Native open_socket(int family, int type, int protocol) {
    return ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
}
#endif

// Waits until `fd` is ready for `events`; false when the deadline passed first.
bool wait_ready(Native fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll_sockets(&p, 1, remaining_ms(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

struct Socket {
    Native fd = no_socket;
    ~Socket() {
        if (fd != no_socket) close_socket(fd);
    }
};

// A non-blocking connected socket to the first address of `target` that accepts.
Result<void> connect_to(const TargetAddress& target, Socket& socket, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &found) != 0 || !found)
        return internal(target.host_part() + ": could not resolve to any addresses");
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    std::string last_error = "could not connect";
    for (addrinfo* a = found; a; a = a->ai_next) {
        Socket candidate;
        candidate.fd = open_socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (candidate.fd == no_socket) continue;
        if (::connect(candidate.fd, a->ai_addr, static_cast<socklen_t>(a->ai_addrlen)) != 0) {
            if (const int error = last_socket_error(); !connect_in_progress(error)) {
                last_error = socket_error_text(error);
                continue;
            }
            if (!wait_ready(candidate.fd, POLLOUT, deadline)) {
                return internal(target.host_part() + ": connection timed out");
            }
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(candidate.fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
            if (error != 0) {
                last_error = socket_error_text(error);
                continue;
            }
        }
        std::swap(socket.fd, candidate.fd);
        return {};
    }
    return internal(target.host_part() + ": " + last_error);
}

std::string openssl_errors() {
    std::string text;
    while (unsigned long error = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(error, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text;
}

#ifdef _WIN32
// Windows has no SIGPIPE.
struct SigpipeBlocked {};
#else
// OpenSSL writes to the socket with write(): a peer that closes early must not end the process
// with SIGPIPE. The signal is blocked in this thread while the connection lives, and a SIGPIPE
// raised meanwhile is taken back before it is unblocked.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigpending(&before_);
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~SigpipeBlocked() {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) && !sigismember(&before_, SIGPIPE)) {
            timespec zero{0, 0};
            ::sigtimedwait(&pipe_, nullptr, &zero);
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t pipe_, previous_, before_;
};
#endif

std::string pem_of(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

Result<std::string> fetch_peer_chain(const TargetAddress& target, std::chrono::milliseconds time_limit) {
    const auto deadline = Clock::now() + time_limit;
    SigpipeBlocked sigpipe_blocked;
    Socket socket;
    RETURN_IF_ERROR(connect_to(target, socket, deadline));

    ERR_clear_error();
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!context) return internal("TLS client: " + openssl_errors());
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    if (!platform::trust_system_roots(SSL_CTX_get_cert_store(context.get())) ||
        SSL_CTX_set_cipher_list(context.get(), cipher_list) != 1)
        return internal("TLS client: " + openssl_errors());
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    if (!ssl || SSL_set_fd(ssl.get(), static_cast<int>(socket.fd)) != 1)
        return internal("TLS client: " + openssl_errors());
    if (target.ip_literal) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), target.host.c_str()) != 1)
            return internal("TLS client: " + openssl_errors());
    } else {
        if (SSL_set_tlsext_host_name(ssl.get(), target.host.c_str()) != 1 ||
            SSL_set1_host(ssl.get(), target.host.c_str()) != 1)
            return internal("TLS client: " + openssl_errors());
    }

    for (;;) {
        const int done = SSL_connect(ssl.get());
        if (done == 1) break;
        const int reason = SSL_get_error(ssl.get(), done);
        if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
            if (!wait_ready(socket.fd, reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
                return internal(target.host_part() + ": TLS handshake timed out");
            continue;
        }
        const long verified = SSL_get_verify_result(ssl.get());
        if (verified != X509_V_OK) {
            ERR_clear_error();
            return internal(target.host_part() +
                            ": certificate verify failed: " + X509_verify_cert_error_string(verified));
        }
        std::string errors = openssl_errors();
        if (errors.empty()) errors = reason == SSL_ERROR_SYSCALL && errno ? std::strerror(errno) : "connection closed";
        return internal(target.host_part() + ": TLS handshake failed: " + errors);
    }

    std::string chain;
    if (STACK_OF(X509)* presented = SSL_get_peer_cert_chain(ssl.get())) {
        for (int i = 0; i < sk_X509_num(presented); ++i) chain += pem_of(sk_X509_value(presented, i));
    }
    SSL_shutdown(ssl.get());  // the close notice; the answer to it is not awaited
    ERR_clear_error();
    if (chain.empty()) return internal(target.host_part() + ": the server presented no certificate");
    return chain;
}

}  // namespace tessaro::handler
