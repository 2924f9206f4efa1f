#include "http/server.hpp"

#include <openssl/ssl.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <future>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "http/h1_session.hpp"
#include "http/h2_session.hpp"
#include "http/response_headers.hpp"
#include "http/tls_socket.hpp"
#include "log.hpp"
#include "platform/listening_port.hpp"

namespace tessaro::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {
// Takes the connection for making room if it stands as `wanted`.
bool choose(Connection& connection, Standing wanted) {
    return connection.standing.compare_exchange_strong(wanted, Standing::chosen, std::memory_order_relaxed);
}
}  // namespace

std::size_t ConnectionSet::add(std::weak_ptr<Connection> connection) {
    std::shared_ptr<Connection> chosen;
    std::size_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (ending_) return 0;
        if (connections_.size() >= cap_) {
            // Clients that have not shown the token go first, then idle ones, oldest first; a
            // request of a client with the token is never cut for room.
            for (Standing wanted : {Standing::unproven, Standing::idle}) {
                for (auto& [other, weak] : connections_) {
                    auto candidate = weak.lock();
                    if (candidate && choose(*candidate, wanted)) {
                        chosen = std::move(candidate);
                        break;
                    }
                }
                if (chosen) break;
            }
            // A connection chosen leaves a moment later: the set may hold a few more than the cap
            // meanwhile (the cap keeps room below the open-file limit), never many more. The one
            // chosen makes room also when the new one is refused: it is no longer a candidate, and
            // would otherwise stay.
            if (chosen && connections_.size() < cap_ + cap_ / 8 + 1) {
                id = next_++;
                connections_.emplace(id, std::move(connection));
            }
        } else {
            id = next_++;
            connections_.emplace(id, std::move(connection));
        }
    }
    if (chosen) chosen->make_room();
    return id;
}

bool ConnectionSet::over_cap() const {
    std::lock_guard lock(mutex_);
    return connections_.size() > cap_;
}

std::size_t ConnectionSet::adopt(std::weak_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    auto id = next_++;
    connections_.emplace(id, std::move(connection));
    return id;
}

std::size_t ConnectionSet::size() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void ConnectionSet::remove(std::size_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
    if (connections_.empty()) empty_.notify_all();
}

void ConnectionSet::stop_all(Ending ending) {
    std::vector<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        ending_ = ending;
        for (auto& [id, weak] : connections_)
            if (auto connection = weak.lock()) live.push_back(std::move(connection));
    }
    for (auto& connection : live) connection->stop(ending);
}

bool ConnectionSet::wait_empty(std::chrono::steady_clock::duration at_most) {
    std::unique_lock lock(mutex_);
    return empty_.wait_for(lock, at_most, [this] { return connections_.empty(); });
}

void ConnectionSet::abort_all() {
    std::vector<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, weak] : connections_)
            if (auto connection = weak.lock()) live.push_back(std::move(connection));
    }
    for (auto& connection : live) connection->abort();
}

std::optional<Ending> ConnectionSet::ending() const {
    std::lock_guard lock(mutex_);
    return ending_;
}

Workers::Workers(asio::io_context& shared) : listening_(shared), contexts_{&shared}, shared_(true) {}

Workers::Workers(asio::io_context& listening, std::vector<asio::io_context*> own)
    : listening_(listening), contexts_(std::move(own)), shared_(false) {
    if (contexts_.empty()) throw std::invalid_argument("Workers: no io_context");
}

asio::any_io_executor Workers::next() {
    if (shared_) return asio::make_strand(*contexts_.front());
    return contexts_[turn_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()]->get_executor();
}

Listener::Listener(asio::io_context& io, tcp::endpoint endpoint)
    : Listener(std::make_shared<Workers>(io), std::move(endpoint)) {}

Listener::Listener(std::shared_ptr<Workers> workers, tcp::endpoint endpoint)
    : workers_(std::move(workers)),
      endpoint_(std::move(endpoint)),
      acceptor_(asio::make_strand(workers_->listening())),
      accept_pause_(acceptor_.get_executor()) {}

Listener::~Listener() { close(); }

Result<void> Listener::open() {
    if (opened_) return {};
    boost::system::error_code ec;
    acceptor_.open(endpoint_.protocol(), ec);
    if (!ec) platform::hold_listening_port(acceptor_, ec);
    if (!ec) acceptor_.bind(endpoint_, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        return fail("Failed to listen on " + endpoint_.address().to_string() + ":" + std::to_string(endpoint_.port()) +
                    ": " + platform::error_text(ec));
    }
    opened_ = true;
    asio::post(acceptor_.get_executor(), [this] { accept(); });
    return {};
}

std::size_t Listener::connection_cap() const {
    if (auto cap = workers_->connection_cap()) return cap;
    return http::connection_cap(current_file_limit());
}

unsigned short Listener::port() const {
    boost::system::error_code ec;
    return acceptor_.local_endpoint(ec).port();
}

void Listener::serve(std::shared_ptr<const Serving> serving) {
    std::lock_guard lock(mutex_);
    serving_ = std::move(serving);
}

bool Listener::serves(const std::shared_ptr<const Serving>& serving) const {
    std::lock_guard lock(mutex_);
    return serving_ == serving;
}

void Listener::close() {
    if (!opened_) return;
    opened_ = false;
    std::promise<void> closed;
    asio::post(acceptor_.get_executor(), [this, &closed] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        accept_pause_.cancel();
        closed.set_value();
    });
    closed.get_future().wait();
    std::lock_guard lock(mutex_);  // a connection accepted before has reached its instance
    serving_.reset();
}

void Listener::accept() {
    acceptor_.async_accept(workers_->next(), [this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
            ec == asio::error::no_buffer_space || ec == asio::error::no_memory)
            return pause_accepting(ec);
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            // Under the lock: once serve() has handed the listener over, no connection reaches
            // the previous instance any more (its set may be stopping and would refuse it). A
            // listener is served from before it opens until it closes.
            std::lock_guard lock(mutex_);
            if (serving_) {
                try {
                    serve_connection(std::move(socket), serving_);
                } catch (const std::bad_alloc&) {
                    // No memory for this connection: it closes (the socket with it), accepting goes on.
                } catch (const std::exception& e) {
                    log::get("tessaro")->error("Failed to serve a connection: {}", e.what());
                }
            }
        }
        accept_when_room(0);
    });
}

// Above the cap, connections closed to make room are still on their way out: the next connection
// is accepted when they are gone (checked every millisecond, for 100 ms at most), so that a burst of
// new connections gets room instead of being refused while the idle ones close.
void Listener::accept_when_room(int waited) {
    std::shared_ptr<ConnectionSet> connections;
    {
        std::lock_guard lock(mutex_);
        if (serving_) connections = serving_->connections;
    }
    if (!connections || waited >= 100 || !connections->over_cap()) return accept();
    accept_pause_.expires_after(std::chrono::milliseconds(1));
    accept_pause_.async_wait([this, waited](boost::system::error_code ec) {
        if (!ec && acceptor_.is_open()) accept_when_room(waited + 1);
    });
}

// Out of file descriptors (or kernel memory): accepting again at once would fail again at once, so
// it pauses for a moment, while connections finish and close. One warning a minute at most.
void Listener::pause_accepting(const boost::system::error_code& ec) {
    auto now = std::chrono::steady_clock::now();
    if (last_warning_ == std::chrono::steady_clock::time_point{} || now - last_warning_ >= std::chrono::minutes(1)) {
        last_warning_ = now;
        std::size_t open = 0;
        {
            std::lock_guard lock(mutex_);
            if (serving_) open = serving_->connections->size();
        }
        log::get("tessaro")->warn("Cannot accept connections ({}): accepting paused for 100 ms; {} connections open",
                                  ec.message(), open);
    }
    accept_pause_.expires_after(std::chrono::milliseconds(100));
    accept_pause_.async_wait([this](boost::system::error_code ec) {
        if (!ec && acceptor_.is_open()) accept();
    });
}

namespace {
std::shared_ptr<const Serving> serving_of(const Listener& listener, std::shared_ptr<const Dispatcher> router,
                                          std::shared_ptr<asio::ssl::context> tls, Limits limits) {
    auto cap = limits.connections ? limits.connections : listener.connection_cap();
    return std::make_shared<const Serving>(
        Serving{std::move(router), std::move(tls), limits, std::make_shared<ConnectionSet>(cap)});
}
}  // namespace

Server::Server(asio::io_context& io, std::shared_ptr<const Dispatcher> router, tcp::endpoint endpoint,
               std::shared_ptr<asio::ssl::context> tls, Limits limits)
    : Server(std::make_shared<Listener>(io, std::move(endpoint)), std::move(router), std::move(tls), limits) {}

Server::Server(std::shared_ptr<Listener> listener, std::shared_ptr<const Dispatcher> router,
               std::shared_ptr<asio::ssl::context> tls, Limits limits)
    : listener_(std::move(listener)), serving_(serving_of(*listener_, std::move(router), std::move(tls), limits)) {}

Server::~Server() { stop(std::chrono::seconds(0)); }

Result<void> Server::listen() {
    listener_->serve(serving_);  // before the first connection can be accepted
    return listener_->open();
}

std::size_t connection_cap(std::size_t files, std::size_t held, std::size_t reserve) {
    // Room kept besides: at least an eighth of the limit (up to 32 of a small one) for what is not
    // counted (logs, the listener, descriptors opened later).
    reserve = std::max(reserve, std::max(files / 8, std::min<std::size_t>(32, files / 2)));
    std::size_t free = files > held ? files - held : 0;
    std::size_t cap = free > reserve ? free - reserve : 0;
    return std::max<std::size_t>({1, cap, free / 4});
}

#ifdef _WIN32
// Windows has no limit of open files for a process (sockets and files are handles, as many as
// memory allows): the connections are capped by a fixed figure instead.
constexpr std::size_t windows_file_figure = 16384;

std::size_t open_descriptors() { return 0; }
#else
std::size_t open_descriptors() {
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++count;
    return count > 0 ? count - 1 : 0;  // the directory's own descriptor
}
#endif

unsigned io_threads_for(unsigned processors, std::size_t files) {
    return static_cast<unsigned>(std::clamp<std::size_t>(files / 8 / 3, 1, std::max(1u, processors)));
}

#ifdef _WIN32
std::size_t current_file_limit() { return windows_file_figure; }

std::size_t raise_file_limit() { return windows_file_figure; }
#else
std::size_t current_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::size_t{1} << 20;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t raise_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return current_file_limit();
}
#endif

void Server::stop(std::chrono::steady_clock::duration grace) {
    bool handed_over = !listener_->serves(serving_);
    if (!handed_over) listener_->close();
    serving_->connections->stop_all(handed_over ? Ending::handover : Ending::now);
    // What is still open then (a request not received whole, an answer not taken) is closed.
    if (!serving_->connections->wait_empty(grace)) serving_->connections->abort_all();
}

namespace {

// A connection whose protocol is not known yet: the TLS handshake, or the first bytes of plain TCP.
// It counts as a live connection of the instance until it is handed to its session.
class Opening : public Connection {
public:
    explicit Opening(std::shared_ptr<const Serving> serving) : serving_(std::move(serving)) {}
    ~Opening() override {
        if (id_) connections_->remove(id_);
    }

protected:
    // A closed connection leaves the set at once, not when its last handler has run: one closed to
    // make room under the connection cap frees its place for the next without delay.
    void leave() {
        if (id_) connections_->remove(std::exchange(id_, 0));
    }

    // The session takes the connection over; it makes room in its turn when this opening was asked
    // to (what it received is read first: a whole head with the valid token keeps it).
    void hand_over(const std::shared_ptr<Connection>& session) {
        handed_over_ = true;
        session_ = session;
        leave();
        if (make_room_) session->make_room();
    }

    // Asked of an opening that has handed its connection over meanwhile, it goes to the session.
    template <class F>
    bool to_session(F&& f) {
        if (!handed_over_) return false;
        if (auto session = session_.lock()) f(*session);
        return true;
    }

    bool make_room_ = false;  // asked to make room while bytes were waiting
    std::weak_ptr<Connection> session_;

    std::shared_ptr<const Serving> serving_;
    const Limits& limits_ = serving_->limits;
    ConnectionSet* const connections_ = serving_->connections.get();
    std::size_t id_ = 0;
    bool handed_over_ = false;  // to session_
};

class TlsOpening final : public Opening, public std::enable_shared_from_this<TlsOpening> {
public:
    TlsOpening(tcp::socket socket, std::shared_ptr<const Serving> serving)
        : Opening(std::move(serving)),
          stream_(std::move(socket), serving_->tls->native_handle()),
          timer_(stream_.get_executor()) {}

    void start() {
        id_ = connections_->add(weak_from_this());
        if (!id_) return close();
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            self->timer_.expires_after(self->limits_.handshake);
            self->timer_.async_wait([self](beast::error_code ec) {
                if (!ec) self->close();  // too slow: the handshake fails
            });
            self->handshake();
        });
    }

    // The handshake goes on (within its limit): the session then answers the connection's first
    // request, if it comes within Limits::handover_idle, as its last.
    void stop(Ending) override {}

    // A handshake in progress has shown no token.
    void make_room() override {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->to_session([](Connection& session) { session.make_room(); })) self->close();
        });
    }

    void abort() override {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->to_session([](Connection& session) { session.abort(); })) self->close();
        });
    }

private:
    // Steps of the handshake as the client's messages arrive, each waiting for the socket it needs.
    void handshake() {
        auto ec = stream_.handshake();
        if (ec != asio::error::would_block) return on_handshake(ec);
        stream_.socket().async_wait(stream_.wants_write() ? tcp::socket::wait_write : tcp::socket::wait_read,
                                    [self = shared_from_this()](beast::error_code ec) {
                                        if (ec) return self->on_handshake(ec);
                                        self->handshake();
                                    });
    }

    void on_handshake(beast::error_code ec) {
        timer_.cancel();
        if (ec) return close();  // this client only
        const unsigned char* protocol = nullptr;
        unsigned length = 0;
        SSL_get0_alpn_selected(stream_.native_handle(), &protocol, &length);
        hand_over(std::string_view(reinterpret_cast<const char*>(protocol), protocol ? length : 0) == "h2"
                      ? serve_h2(std::move(stream_), serving_->router, limits_, serving_->connections)
                      : serve_h1(std::move(stream_), serving_));
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().close(ignored);
        leave();
    }

    TlsSocket stream_;
    asio::steady_timer timer_;
};

// The request line that begins the HTTP/2 connection preface.
constexpr std::size_t h2_request_line = 16;  // "PRI * HTTP/2.0\r\n"

// Plain TCP: HTTP/2 when the client starts with the HTTP/2 connection preface (or its request line),
// HTTP/1.1 otherwise.
class PlainOpening final : public Opening, public std::enable_shared_from_this<PlainOpening> {
public:
    PlainOpening(tcp::socket socket, std::shared_ptr<const Serving> serving)
        : Opening(std::move(serving)), socket_(std::move(socket)), timer_(socket_.get_executor()) {}

    void start() {
        id_ = connections_->add(weak_from_this());
        if (!id_) return close();
        // The first bytes of a request must come within the head limit.
        timer_.expires_after(limits_.head);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec && !self->handed_over_) self->close();
        });
        read();
    }

    // The first bytes may come within Limits::handover_idle; the session then answers that
    // request as the connection's last.
    void stop(Ending) override {
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
            if (self->handed_over_) return;
            if (self->timer_.expiry() - std::chrono::steady_clock::now() <= self->limits_.handover_idle) return;
            self->timer_.expires_after(self->limits_.handover_idle);
            self->timer_.async_wait([self](beast::error_code ec) {
                if (!ec && !self->handed_over_) self->close();
            });
        });
    }

    // Bytes already received are the start of a request: the session reads them and decides (see
    // Connection::make_room). The read in progress is cancelled; its completion decides (bytes it
    // may already hold are not lost).
    void make_room() override {
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
            if (self->to_session([](Connection& session) { session.make_room(); })) return;
            self->checking_ = true;
            self->make_room_ = true;
            beast::error_code ignored;
            self->socket_.cancel(ignored);
        });
    }

    void abort() override {
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
            if (!self->to_session([](Connection& session) { session.abort(); })) self->close();
        });
    }

private:
    void read() {
        socket_.async_read_some(
            buffer_.prepare(4096),
            [self = shared_from_this()](beast::error_code ec, std::size_t size) { self->on_read(ec, size); });
    }

    void on_read(beast::error_code ec, std::size_t size) {
        if (std::exchange(checking_, false) && ec == asio::error::operation_aborted) {
            beast::error_code ignored;
            if (buffer_.size() == 0 && socket_.available(ignored) == 0) return close();
            return read();
        }
        if (ec) return close();
        buffer_.commit(size);
        std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        auto compared = std::min(seen.size(), h2_preface.size());
        bool h2 = seen.substr(0, compared) == h2_preface.substr(0, compared);
        if (h2 && seen.size() < h2_preface.size()) return read();
        // The request line of the preface ("PRI * HTTP/2.0") is HTTP/2 whatever follows: a preface
        // broken after it is refused by the HTTP/2 session (GOAWAY with PROTOCOL_ERROR).
        h2 = h2 || seen.starts_with(h2_preface.substr(0, h2_request_line));
        timer_.cancel();
        hand_over(
            h2 ? serve_h2(std::move(socket_), std::move(buffer_), serving_->router, limits_, serving_->connections)
               : serve_h1(std::move(socket_), buffer_, serving_));
    }

    void close() {
        beast::error_code ignored;
        timer_.cancel();
        socket_.close(ignored);
        leave();
    }

    tcp::socket socket_;
    bool checking_ = false;  // the read was cancelled to see whether a request has come
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
};

}  // namespace

void serve_connection(tcp::socket socket, std::shared_ptr<const Serving> serving) {
    if (serving->tls) {
        std::make_shared<TlsOpening>(std::move(socket), std::move(serving))->start();
        return;
    }
    std::make_shared<PlainOpening>(std::move(socket), std::move(serving))->start();
}

std::string_view http_date() {
    thread_local std::time_t cached_second = 0;
    thread_local char text[40];
    std::time_t now = std::time(nullptr);
    if (now != cached_second) {
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        cached_second = now;
    }
    return text;
}

}  // namespace tessaro::http
