// An http::Server of the service core in the test process, on an ephemeral port of 127.0.0.1,
// for limits and stop behaviour that the program's own settings would make slow to observe.
#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <optional>
#include <stdexcept>
#include <thread>

#include "api/router.hpp"
#include "http/server.hpp"

namespace tessaro::test {

class InProcessServer {
public:
    explicit InProcessServer(http::Limits limits = {}, std::shared_ptr<boost::asio::ssl::context> tls = nullptr,
                             std::string token = "t") {
        router_ = std::make_shared<const api::Router>(api::routes(), pool_.get_executor(), std::move(token));
        server_.emplace(io_, router_, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0),
                        std::move(tls), limits);
        if (!server_->listen()) throw std::runtime_error("cannot listen");
        thread_ = std::thread([this] { io_.run(); });
    }
    ~InProcessServer() {
        server_->stop(std::chrono::seconds(1));
        server_.reset();
        work_.reset();
        io_.stop();
        thread_.join();
        pool_.join();
    }
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    unsigned short port() const { return server_->port(); }
    http::Server& server() { return *server_; }

private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
    boost::asio::thread_pool pool_{2};
    std::shared_ptr<const api::Router> router_;
    std::optional<http::Server> server_;
    std::thread thread_;
};

}  // namespace tessaro::test
