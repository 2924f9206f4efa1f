#include "handler/certificates/peer_chain.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <memory>

#include "platform/listening_port.hpp"
#include "platform/platform.hpp"

namespace tessaro::handler {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr const char* cipher_list = "DEFAULT:!aNULL:!eNULL:!MD5:!3DES:!DES:!RC4:!IDEA:!SEED:!aDSS:!SRP:!PSK";

// How long the close notice may take after the chain has been read.
constexpr std::chrono::seconds close_notice_time{1};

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

// Runs the operation started on `io` to its end; false when `deadline` came first (the operation
// is then abandoned with the io_context).
bool ran_to_end(asio::io_context& io, Clock::time_point deadline) {
    io.restart();
    io.run_until(deadline);
    return io.stopped();
}

std::string pem_of(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

Result<std::string> fetch_peer_chain(const TargetAddress& target, std::chrono::milliseconds time_limit) {
    asio::io_context io;
    boost::system::error_code ec;
    tcp::resolver resolver(io);
    const auto addresses = resolver.resolve(target.host, target.port, ec);
    if (ec || addresses.empty()) return internal(target.host_part() + ": could not resolve to any addresses");

    ERR_clear_error();
    ssl::context context(ssl::context::tls_client);
    context.set_verify_mode(ssl::verify_peer);
    // The system's roots: OpenSSL's default paths, on Windows the system's certificate store.
    if (!platform::trust_system_roots(SSL_CTX_get_cert_store(context.native_handle())) ||
        SSL_CTX_set_cipher_list(context.native_handle(), cipher_list) != 1)
        return internal("TLS client: " + openssl_errors());
    ssl::stream<tcp::socket> stream(io, context);
    SSL* ssl = stream.native_handle();
    if (target.ip_literal) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), target.host.c_str()) != 1)
            return internal("TLS client: " + openssl_errors());
    } else {
        if (SSL_set_tlsext_host_name(ssl, target.host.c_str()) != 1 || SSL_set1_host(ssl, target.host.c_str()) != 1)
            return internal("TLS client: " + openssl_errors());
    }

    // The time limit is the peer's: it starts when the connection does, after the local setup (the
    // system's roots are read above, which on a busy host can take a good part of a short limit).
    const auto deadline = Clock::now() + time_limit;
    asio::async_connect(stream.next_layer(), addresses,
                        [&](const boost::system::error_code& error, const tcp::endpoint&) { ec = error; });
    if (!ran_to_end(io, deadline)) return internal(target.host_part() + ": connection timed out");
    if (ec) return internal(target.host_part() + ": " + platform::error_text(ec));

    stream.async_handshake(ssl::stream_base::client, [&](const boost::system::error_code& error) { ec = error; });
    if (!ran_to_end(io, deadline)) return internal(target.host_part() + ": TLS handshake timed out");
    if (ec) {
        const long verified = SSL_get_verify_result(ssl);
        ERR_clear_error();
        if (verified != X509_V_OK)
            return internal(target.host_part() +
                            ": certificate verify failed: " + X509_verify_cert_error_string(verified));
        const bool closed = ec == asio::error::eof || ec == ssl::error::stream_truncated;
        return internal(target.host_part() +
                        ": TLS handshake failed: " + (closed ? "connection closed" : platform::error_text(ec)));
    }

    std::string chain;
    if (STACK_OF(X509)* presented = SSL_get_peer_cert_chain(ssl)) {
        for (int i = 0; i < sk_X509_num(presented); ++i) chain += pem_of(sk_X509_value(presented, i));
    }
    // The close notice; the server's answer to it is awaited briefly, its failure does not count.
    stream.async_shutdown([](const boost::system::error_code&) {});
    ran_to_end(io, std::min(deadline, Clock::now() + close_notice_time));
    ERR_clear_error();
    if (chain.empty()) return internal(target.host_part() + ": the server presented no certificate");
    return chain;
}

}  // namespace tessaro::handler
