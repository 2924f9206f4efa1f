// HTTP/1.1 with keep-alive over a plain or TLS stream.
#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <memory>

#include "http/server.hpp"
#include "http/tls_socket.hpp"

namespace tessaro::http {

// Serves HTTP/1.1 on `socket`; `received` holds bytes already read from it (e.g. while sniffing).
std::shared_ptr<Connection> serve_h1(boost::asio::ip::tcp::socket socket, const boost::beast::flat_buffer& received,
                                     std::shared_ptr<const Serving> serving);

// Serves HTTP/1.1 on a TLS stream whose handshake is done.
std::shared_ptr<Connection> serve_h1(TlsSocket stream, std::shared_ptr<const Serving> serving);

}  // namespace tessaro::http
