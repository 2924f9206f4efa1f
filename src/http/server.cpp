#include "http/server.hpp"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <ctime>
#include <future>
#include <thread>

#include "http/h1_session.hpp"
#include "http/response_headers.hpp"

namespace tessaro::http {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::size_t ConnectionSet::add(std::weak_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    if (stopping_) return 0;
    auto id = next_++;
    connections_.emplace(id, std::move(connection));
    return id;
}

void ConnectionSet::remove(std::size_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
    if (connections_.empty()) empty_.notify_all();
}

void ConnectionSet::stop_all() {
    std::vector<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& [id, weak] : connections_)
            if (auto connection = weak.lock()) live.push_back(std::move(connection));
    }
    for (auto& connection : live) connection->stop();
}

void ConnectionSet::wait_empty(std::chrono::steady_clock::duration at_most) {
    std::unique_lock lock(mutex_);
    empty_.wait_for(lock, at_most, [this] { return connections_.empty(); });
}

bool ConnectionSet::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

Server::Server(asio::io_context& io, std::shared_ptr<const api::Router> router, tcp::endpoint endpoint,
               std::shared_ptr<asio::ssl::context> tls, Limits limits)
    : io_(io),
      router_(std::move(router)),
      endpoint_(endpoint),
      tls_(std::move(tls)),
      limits_(limits),
      acceptor_(asio::make_strand(io)),
      connections_(std::make_shared<ConnectionSet>()) {}

Server::~Server() { stop(std::chrono::seconds(0)); }

Result<void> Server::listen() {
    boost::system::error_code ec;
    acceptor_.open(endpoint_.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint_, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        return fail("Failed to listen on " + endpoint_.address().to_string() + ":" +
                    std::to_string(endpoint_.port()) + ": " + ec.message());
    }
    asio::post(acceptor_.get_executor(), [this] { accept(); });
    return {};
}

unsigned short Server::port() const {
    boost::system::error_code ec;
    return acceptor_.local_endpoint(ec).port();
}

void Server::accept() {
    acceptor_.async_accept(asio::make_strand(io_), [this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            serve_connection(std::move(socket), router_, limits_, tls_, connections_);
        }
        accept();
    });
}

void Server::stop(std::chrono::steady_clock::duration grace) {
    std::promise<void> closed;
    asio::post(acceptor_.get_executor(), [this, &closed] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        closed.set_value();
    });
    closed.get_future().wait();
    connections_->stop_all();
    connections_->wait_empty(grace);
}

void serve_connection(tcp::socket socket, std::shared_ptr<const api::Router> router, const Limits& limits,
                      const std::shared_ptr<asio::ssl::context>& tls,
                      const std::shared_ptr<ConnectionSet>& connections) {
    (void)tls;  // HTTPS and HTTP/2 are added beside HTTP/1.1
    serve_h1(std::move(socket), boost::beast::flat_buffer(), std::move(router), limits, connections);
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
