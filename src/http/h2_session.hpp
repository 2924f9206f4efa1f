// HTTP/2 over a plain (prior knowledge) or TLS (ALPN "h2") stream; libnghttp2 does the framing.
#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <memory>

#include "http/server.hpp"
#include "http/tls_socket.hpp"

namespace tessaro::http {

// The connection preface every HTTP/2 client sends first.
inline constexpr std::string_view h2_preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

// Serves HTTP/2 on `socket`; `buffer` holds bytes already read from it (the preface, at least in part).
std::shared_ptr<Connection> serve_h2(boost::asio::ip::tcp::socket socket, boost::beast::flat_buffer buffer,
                                     std::shared_ptr<const Dispatcher> router, const Limits& limits,
                                     const std::shared_ptr<ConnectionSet>& connections);

// Serves HTTP/2 on a TLS stream whose handshake is done.
std::shared_ptr<Connection> serve_h2(TlsSocket stream, std::shared_ptr<const Dispatcher> router, const Limits& limits,
                                     const std::shared_ptr<ConnectionSet>& connections);

}  // namespace tessaro::http
