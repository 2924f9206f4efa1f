// One server instance: listens on one address, serves connections until stopped.
#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "error.hpp"
#include "http/dispatcher.hpp"

namespace boost::asio::ssl {
class context;
}

namespace tessaro::http {

struct Limits {
    std::chrono::steady_clock::duration request_time = std::chrono::seconds(1200);
    std::size_t body = 52428800;
    // A TLS client that has not finished its handshake by then is disconnected.
    std::chrono::steady_clock::duration handshake = std::chrono::seconds(10);
    // A request head must arrive within this time (on a new connection from its start, on a
    // kept-alive one from its first byte); otherwise the connection closes without an answer.
    std::chrono::steady_clock::duration head = std::chrono::seconds(60);
    // A kept-alive HTTP/1.1 connection between requests, or an HTTP/2 connection without
    // streams, is closed after this time.
    std::chrono::steady_clock::duration idle = std::chrono::seconds(120);
    // Open connections at most; 0: derived from the open-file limit of the process, with room
    // left for database connections, files and logs. Beyond it an idle connection makes room
    // for the new one, or else the new one is closed at once.
    std::size_t connections = 0;
};

// The connection cap for an open-file limit of `files` (see Limits::connections).
std::size_t connection_cap(std::size_t files);

// The soft open-file limit of the process.
std::size_t current_file_limit();

// Raises the soft open-file limit of the process to its hard limit; the limit now in force.
std::size_t raise_file_limit();

// A served connection, as the server sees it for shutting down.
class Connection {
public:
    virtual ~Connection() = default;
    // Stop taking new requests: requests already received are answered, then the connection closes.
    virtual void stop() = 0;
    // Closes the connection if it is still idle (nothing of a next request received), to make
    // room under the connection cap.
    virtual void close_if_idle() = 0;
    // Whether the connection is idle now, as the connection set may read it from any thread.
    std::atomic<bool> evictable{false};
};

// The live connections of one instance; the instance has stopped when it is empty.
class ConnectionSet {
public:
    explicit ConnectionSet(std::size_t cap = SIZE_MAX) : cap_(cap) {}
    // An id for remove(); 0 when the set is stopping or full (the caller closes the connection).
    // At the cap an idle connection is closed to make room.
    std::size_t add(std::weak_ptr<Connection> connection);
    std::size_t size() const;
    // A connection handed over from another (its opening): always taken, also while stopping
    // (the caller then stops it, so that a request already received is answered).
    std::size_t adopt(std::weak_ptr<Connection> connection);
    void remove(std::size_t id);
    void stop_all();
    void wait_empty(std::chrono::steady_clock::duration at_most);
    bool stopping() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable empty_;
    std::unordered_map<std::size_t, std::weak_ptr<Connection>> connections_;
    std::size_t next_ = 1;
    std::size_t cap_;
    bool stopping_ = false;
};

class Server {
public:
    // `tls` null: plain HTTP.
    Server(boost::asio::io_context& io, std::shared_ptr<const Dispatcher> router,
           boost::asio::ip::tcp::endpoint endpoint, std::shared_ptr<boost::asio::ssl::context> tls = nullptr,
           Limits limits = {});
    ~Server();

    // Binds and starts accepting. Fails when the address cannot be bound.
    [[nodiscard]] Result<void> listen();
    // The port actually bound (useful with port 0).
    unsigned short port() const;
    // Connections open now.
    std::size_t connections() const { return connections_->size(); }
    // Stops accepting, lets answers in flight finish, closes every connection; returns when done
    // (connections that do not finish within `grace` are closed regardless).
    void stop(std::chrono::steady_clock::duration grace = std::chrono::seconds(10));

private:
    void accept();
    void pause_accepting(const boost::system::error_code& ec);

    boost::asio::io_context& io_;
    std::shared_ptr<const Dispatcher> router_;
    boost::asio::ip::tcp::endpoint endpoint_;
    std::shared_ptr<boost::asio::ssl::context> tls_;
    Limits limits_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer accept_pause_;
    std::chrono::steady_clock::time_point last_warning_{};
    std::shared_ptr<ConnectionSet> connections_;
};

// Starts serving an accepted socket (plain: HTTP/1.1, or HTTP/2 with prior knowledge;
// TLS: as negotiated by ALPN).
void serve_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Dispatcher> router,
                      const Limits& limits, const std::shared_ptr<boost::asio::ssl::context>& tls,
                      const std::shared_ptr<ConnectionSet>& connections);

}  // namespace tessaro::http
