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
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
    // Open connections at most; 0: the process's budget (Workers::connection_cap), or else derived
    // from the open-file limit. Beyond it a connection that has not shown the token, or else an
    // idle one, makes room for the new one; if there is none, the new one is closed at once.
    std::size_t connections = 0;
    // After its instance handed the listener over (a restart), an idle connection stays open this
    // long for a request its client may be sending already, and answers it as its last.
    std::chrono::steady_clock::duration handover_idle = std::chrono::seconds(1);
    // While a request body is being read, the next bytes must come within this time; otherwise
    // the request is answered 408 and the connection closes (request_time still bounds it whole).
    std::chrono::steady_clock::duration body_idle = std::chrono::seconds(60);
};

// How the connections of an instance end when it stops.
// Either way requests already received, and the next one a client of an idle HTTP/1.1 connection
// sends within Limits::handover_idle (it may be on its way), are answered as the connection's last
// (Connection: close); what is still open at the end of the grace period is closed.
enum class Ending {
    // The service ends: HTTP/2 connections get GOAWAY at once (streams begun before it are
    // finished; a client retries the others elsewhere).
    now,
    // The listener serves on with the next instance (a restart): HTTP/2 connections get a shutdown
    // notice first and GOAWAY after Limits::handover_idle. A client then opens a new connection,
    // which the next instance accepts.
    handover,
};

// The connection cap for an open-file limit of `files` when the process holds `held` descriptors
// besides its connections and keeps `reserve` more free for what requests open (database
// connections, files): what is left, but at least a quarter of the descriptors not held.
std::size_t connection_cap(std::size_t files, std::size_t held = 0, std::size_t reserve = 0);

// Descriptors the process holds open now.
std::size_t open_descriptors();

// How many I/O threads (each with a reactor of three descriptors) the process runs for
// `processors` under an open-file limit of `files`: one per processor, but their reactors take at
// most a sixteenth of the limit.
unsigned io_threads_for(unsigned processors, std::size_t files);

// The soft open-file limit of the process.
std::size_t current_file_limit();

// Raises the soft open-file limit of the process to its hard limit; the limit now in force.
std::size_t raise_file_limit();

// Where a connection stands, as the connection set reads it (from any thread) when it needs room.
enum class Standing : unsigned char {
    unproven,  // no request with the valid token yet: the first to make room
    idle,      // has shown the token, and nothing of a next request has come
    busy,      // has shown the token, and a request is in progress: never closed to make room
    chosen,    // picked to make room (it decides on its own thread)
};

// A served connection, as the server sees it for shutting down.
class Connection {
public:
    virtual ~Connection() = default;
    // Stop taking new requests: requests already received are answered, then the connection
    // closes (see Ending).
    virtual void stop(Ending ending) = 0;
    // Makes room under the connection cap: a connection that has shown the valid token closes if
    // it is still idle (nothing of a next request received); one that has not closes, unless what
    // it has received already is a whole request head with the valid token.
    virtual void make_room() = 0;
    // Closes the connection now, whatever it is doing (a stop's grace period is over).
    virtual void abort() = 0;
    std::atomic<Standing> standing{Standing::unproven};
};

// The live connections of one instance; the instance has stopped when it is empty.
class ConnectionSet {
public:
    explicit ConnectionSet(std::size_t cap = SIZE_MAX) : cap_(cap) {}
    // An id for remove(); 0 when the set is stopping or full (the caller closes the connection).
    // At the cap the oldest connection that has not shown the token, or else the oldest idle one,
    // is told to make room.
    std::size_t add(std::weak_ptr<Connection> connection);
    std::size_t size() const;
    // A connection handed over from another (its opening): always taken, also while stopping
    // (the caller then stops it, so that a request already received is answered).
    std::size_t adopt(std::weak_ptr<Connection> connection);
    void remove(std::size_t id);
    void stop_all(Ending ending);
    // Whether the set became empty within `at_most`.
    bool wait_empty(std::chrono::steady_clock::duration at_most);
    // Closes every connection still open.
    void abort_all();
    // How the set's connections end, once it is stopping.
    std::optional<Ending> ending() const;
    bool stopping() const { return ending().has_value(); }
    // Whether it holds more than the cap now (connections closed to make room not gone yet).
    bool over_cap() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable empty_;
    std::map<std::size_t, std::weak_ptr<Connection>> connections_;  // by id: oldest first
    std::size_t next_ = 1;
    std::size_t cap_;
    std::optional<Ending> ending_;
};

// What an accepted connection is served with: the instance's routes, TLS and limits, and the
// set it joins.
struct Serving {
    std::shared_ptr<const Dispatcher> router;
    std::shared_ptr<boost::asio::ssl::context> tls;
    Limits limits;
    std::shared_ptr<ConnectionSet> connections;
};

// The io_contexts that run connections. Either one io_context per I/O thread, run by that thread
// alone: each connection stays on one of them (taken in turn), so its work never changes threads,
// needs no strand, and the threads share no reactor; the listener then accepts on an io_context of
// its own, so that a burst of connections does not hold back the work of those already accepted
// (closing idle ones to make room under the cap). Or one io_context run by several threads for
// everything: each connection gets a strand of it.
class Workers {
public:
    // Every connection on a strand of `shared`, the listener too.
    explicit Workers(boost::asio::io_context& shared);
    // The listener on `listening`, connections spread over `own` in turn; each io_context must be
    // run by one thread only.
    Workers(boost::asio::io_context& listening, std::vector<boost::asio::io_context*> own);

    // The io_context of the listener (and of other work that belongs to no connection).
    boost::asio::io_context& listening() const { return listening_; }
    // The executor of the next connection.
    boost::asio::any_io_executor next();
    // The most connections the process serves at once (0: derived from the open-file limit).
    std::size_t connection_cap() const { return connection_cap_; }
    void set_connection_cap(std::size_t cap) { connection_cap_ = cap; }

private:
    boost::asio::io_context& listening_;
    std::vector<boost::asio::io_context*> contexts_;
    bool shared_;
    std::atomic<std::size_t> turn_{0};
    std::size_t connection_cap_ = 0;
};

// A listening socket and its accept loop. Each accepted connection is served by the instance the
// listener serves at that moment; a restart hands the listener to the next instance, so the
// socket never closes and connections waiting in its queue are kept.
class Listener {
public:
    Listener(boost::asio::io_context& io, boost::asio::ip::tcp::endpoint endpoint);
    // Accepted connections run on `workers`.
    Listener(std::shared_ptr<Workers> workers, boost::asio::ip::tcp::endpoint endpoint);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds and starts accepting (once). Fails when the address cannot be bound.
    [[nodiscard]] Result<void> open();
    const boost::asio::ip::tcp::endpoint& endpoint() const { return endpoint_; }
    // The connection cap of instances serving this listener, when their limits set none.
    std::size_t connection_cap() const;
    // The port actually bound (useful with port 0).
    unsigned short port() const;
    // From its return on, accepted connections are served with `serving`.
    void serve(std::shared_ptr<const Serving> serving);
    // Whether connections are served with `serving` now.
    bool serves(const std::shared_ptr<const Serving>& serving) const;
    // Stops accepting and closes the socket; returns when no accepted connection is on its way to
    // an instance any more.
    void close();

private:
    void accept();
    void accept_when_room(int waited);
    void pause_accepting(const boost::system::error_code& ec);

    std::shared_ptr<Workers> workers_;
    boost::asio::ip::tcp::endpoint endpoint_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer accept_pause_;
    std::chrono::steady_clock::time_point last_warning_{};
    mutable std::mutex mutex_;  // guards serving_ and the hand-off of an accepted connection to it
    std::shared_ptr<const Serving> serving_;
    bool opened_ = false;
};

// One server instance: its routes, TLS and limits, serving the connections of a listener.
class Server {
public:
    // `tls` null: plain HTTP. The server has a listener of its own on `endpoint`.
    Server(boost::asio::io_context& io, std::shared_ptr<const Dispatcher> router,
           boost::asio::ip::tcp::endpoint endpoint, std::shared_ptr<boost::asio::ssl::context> tls = nullptr,
           Limits limits = {});
    // The server takes over `listener` (open already, or opened by listen()) from whichever
    // instance served it.
    Server(std::shared_ptr<Listener> listener, std::shared_ptr<const Dispatcher> router,
           std::shared_ptr<boost::asio::ssl::context> tls = nullptr, Limits limits = {});
    ~Server();

    // Opens the listener if it is not open yet and serves its connections from now on. Fails
    // when the address cannot be bound.
    [[nodiscard]] Result<void> listen();
    // The port actually bound (useful with port 0).
    unsigned short port() const { return listener_->port(); }
    // Connections open now.
    std::size_t connections() const { return serving_->connections->size(); }
    // Lets answers in flight finish and ends every connection; returns when done, or after
    // `grace`, when the connections still open are closed. If the listener still serves
    // this instance, it closes first (Ending::now); if another instance has taken it over, the
    // connections end as a handover (Ending::handover).
    void stop(std::chrono::steady_clock::duration grace = std::chrono::seconds(10));

private:
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<const Serving> serving_;
};

// Starts serving an accepted socket (plain: HTTP/1.1, or HTTP/2 with prior knowledge;
// TLS: as negotiated by ALPN) with the instance's `serving`.
void serve_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Serving> serving);

}  // namespace tessaro::http
