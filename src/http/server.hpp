// One server instance: listens on one address, serves connections until stopped.
#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "api/router.hpp"
#include "error.hpp"

namespace boost::asio::ssl {
class context;
}

namespace tessaro::http {

struct Limits {
    std::chrono::steady_clock::duration request_time = std::chrono::seconds(1200);
    std::size_t body = 52428800;
    // A TLS client that has not finished its handshake by then is disconnected.
    std::chrono::steady_clock::duration handshake = std::chrono::seconds(10);
};

// A served connection, as the server sees it for shutting down.
class Connection {
public:
    virtual ~Connection() = default;
    // Stop taking new requests: answers in flight are finished, then the connection closes.
    virtual void stop() = 0;
};

// The live connections of one instance; the instance has stopped when it is empty.
class ConnectionSet {
public:
    // An id for remove(); 0 when the set is stopping (the caller closes the connection).
    std::size_t add(std::weak_ptr<Connection> connection);
    void remove(std::size_t id);
    void stop_all();
    void wait_empty(std::chrono::steady_clock::duration at_most);
    bool stopping() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable empty_;
    std::unordered_map<std::size_t, std::weak_ptr<Connection>> connections_;
    std::size_t next_ = 1;
    bool stopping_ = false;
};

class Server {
public:
    // `tls` null: plain HTTP.
    Server(boost::asio::io_context& io, std::shared_ptr<const api::Router> router,
           boost::asio::ip::tcp::endpoint endpoint, std::shared_ptr<boost::asio::ssl::context> tls = nullptr,
           Limits limits = {});
    ~Server();

    // Binds and starts accepting. Fails when the address cannot be bound.
    [[nodiscard]] Result<void> listen();
    // The port actually bound (useful with port 0).
    unsigned short port() const;
    // Stops accepting, lets answers in flight finish, closes every connection; returns when done
    // (connections that do not finish within `grace` are closed regardless).
    void stop(std::chrono::steady_clock::duration grace = std::chrono::seconds(10));

private:
    void accept();

    boost::asio::io_context& io_;
    std::shared_ptr<const api::Router> router_;
    boost::asio::ip::tcp::endpoint endpoint_;
    std::shared_ptr<boost::asio::ssl::context> tls_;
    Limits limits_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::shared_ptr<ConnectionSet> connections_;
};

// Starts serving an accepted socket (plain: HTTP/1.1, or HTTP/2 with prior knowledge;
// TLS: as negotiated by ALPN).
void serve_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const api::Router> router,
                      const Limits& limits, const std::shared_ptr<boost::asio::ssl::context>& tls,
                      const std::shared_ptr<ConnectionSet>& connections);

}  // namespace tessaro::http
