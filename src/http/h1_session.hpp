// HTTP/1.1 with keep-alive over a plain or TLS stream.
#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <memory>

#include "http/server.hpp"

namespace tessaro::http {

// Serves HTTP/1.1 on `socket`; `buffer` holds bytes already read from it (e.g. while sniffing).
std::shared_ptr<Connection> serve_h1(boost::asio::ip::tcp::socket socket, boost::beast::flat_buffer buffer,
                                     std::shared_ptr<const Dispatcher> router, const Limits& limits,
                                     const std::shared_ptr<ConnectionSet>& connections);

// Serves HTTP/1.1 on a TLS stream whose handshake is done.
std::shared_ptr<Connection> serve_h1(boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream,
                                     std::shared_ptr<const Dispatcher> router, const Limits& limits,
                                     const std::shared_ptr<ConnectionSet>& connections);

}  // namespace tessaro::http
