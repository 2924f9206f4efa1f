#include "acme/challenge_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "log.hpp"
#include "platform/listening_port.hpp"

namespace tessaro::acme {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view prefix = "/.well-known/acme-challenge/";
constexpr auto no_throw = asio::as_tuple(asio::use_awaitable);

http::response<http::string_body> answer(const http::request<http::string_body>& request,
                                         const std::filesystem::path& dir) {
    http::response<http::string_body> response;
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    const auto token = challenge_token_of(request.target());
    std::string content;
    bool found = false;
    if ((request.method() == http::verb::get || request.method() == http::verb::head) && !token.empty()) {
        std::ifstream file(dir / std::string(token), std::ios::binary);
        if (file) {
            content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            found = !file.bad();
        }
    }
    response.result(found ? http::status::ok : http::status::not_found);
    response.set(http::field::content_type, found ? "application/octet-stream" : "text/plain");
    response.body() = found ? std::move(content) : std::string();
    response.prepare_payload();
    if (request.method() == http::verb::head) response.body().clear();
    return response;
}

asio::awaitable<void> serve(tcp::socket socket, std::filesystem::path dir) {
    auto logger = log::get("tessaro::acme");
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    for (;;) {
        stream.expires_after(std::chrono::seconds(30));
        http::request_parser<http::string_body> parser;
        parser.body_limit(4096);
        auto [read_error, read] = co_await http::async_read(stream, buffer, parser, no_throw);
        if (read_error) break;
        const auto& request = parser.get();
        const auto started = std::chrono::steady_clock::now();
        logger->debug("started processing request method={} uri={}", std::string_view(request.method_string()),
                      std::string_view(request.target()));
        auto response = answer(request, dir);
        const bool keep_alive = response.keep_alive();
        auto [write_error, written] = co_await http::async_write(stream, response, no_throw);
        logger->debug(
            "finished processing request latency={} ms status={}",
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count(),
            response.result_int());
        if (write_error || !keep_alive) break;
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

asio::awaitable<void> accept(tcp::acceptor& acceptor, std::filesystem::path dir) {
    for (;;) {
        auto [error, socket] = co_await acceptor.async_accept(no_throw);
        if (error) {
            if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            continue;
        }
        asio::co_spawn(acceptor.get_executor(), serve(std::move(socket), dir), asio::detached);
    }
}

}  // namespace

bool is_challenge_token(std::string_view token) {
    return !token.empty() && std::ranges::all_of(token, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string_view challenge_token_of(std::string_view target) {
    if (!target.starts_with(prefix)) return {};
    const auto token = target.substr(prefix.size());
    return is_challenge_token(token) ? token : std::string_view();
}

struct ChallengeServer::State {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
};

ChallengeServer::ChallengeServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChallengeServer::~ChallengeServer() { stop(); }

Result<std::unique_ptr<ChallengeServer>> ChallengeServer::start(unsigned short port, std::filesystem::path dir) {
    auto state = std::make_unique<State>();
    const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
    boost::system::error_code ec;
    state->acceptor.open(endpoint.protocol(), ec);
    if (!ec) platform::hold_listening_port(state->acceptor, ec);
    if (!ec) state->acceptor.bind(endpoint, ec);
    if (!ec) state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return internal("Cannot listen on 0.0.0.0:" + std::to_string(port) +
                        " for the ACME challenges: " + platform::error_text(ec));
    asio::co_spawn(state->io, accept(state->acceptor, std::move(dir)), asio::detached);
    state->thread = std::thread([io = &state->io] { io->run(); });
    return std::unique_ptr<ChallengeServer>(new ChallengeServer(std::move(state)));
}

void ChallengeServer::stop() {
    if (!state_ || !state_->thread.joinable()) return;
    asio::post(state_->io, [state = state_.get()] {
        boost::system::error_code ignored;
        state->acceptor.close(ignored);
        state->io.stop();
    });
    state_->thread.join();
}

}  // namespace tessaro::acme
