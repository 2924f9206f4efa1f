#include "acme/challenge_server.hpp"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "http/dispatcher.hpp"
#include "http/server.hpp"

namespace tessaro::acme {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view prefix = "/.well-known/acme-challenge/";

// GET and HEAD of /.well-known/acme-challenge/<token> answer the file of that name in the
// challenge directory; every other request 404.
class ChallengeDispatcher final : public http::Dispatcher {
public:
    explicit ChallengeDispatcher(std::filesystem::path dir) : dir_(std::move(dir)) {}

    http::Admission admit(const http::Head&) const override { return {.takes_body = false, .authorised = true}; }

    void dispatch(http::Request request, http::Respond respond) const override {
        const auto token = challenge_token_of(request.target);
        if ((request.method == "GET" || request.method == "HEAD") && !token.empty()) {
            std::ifstream file(dir_ / std::string(token), std::ios::binary);
            if (file) {
                std::string content(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>{});
                if (!file.bad())
                    return respond(http::Response{200, std::move(content), "application/octet-stream", {}});
            }
        }
        respond(http::Response{404, {}, "text/plain", {}});
    }

private:
    std::filesystem::path dir_;
};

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
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::unique_ptr<http::Server> server;
    std::thread thread;
};

ChallengeServer::ChallengeServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChallengeServer::~ChallengeServer() { stop(); }

Result<std::unique_ptr<ChallengeServer>> ChallengeServer::start(unsigned short port, std::filesystem::path dir) {
    auto state = std::make_unique<State>();
    const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
    http::Limits limits;
    limits.body = 4096;
    limits.head = std::chrono::seconds(30);
    limits.idle = std::chrono::seconds(30);
    state->server = std::make_unique<http::Server>(
        state->io, std::make_shared<const ChallengeDispatcher>(std::move(dir)), endpoint, nullptr, limits);
    if (auto listening = state->server->listen(); !listening) {
        // The listener names the address; the reason follows it.
        const std::string listener_part = "Failed to listen on 0.0.0.0:" + std::to_string(port) + ": ";
        std::string_view reason = listening.error().text;
        if (reason.starts_with(listener_part)) reason.remove_prefix(listener_part.size());
        return internal("Cannot listen on 0.0.0.0:" + std::to_string(port) +
                        " for the ACME challenges: " + std::string(reason));
    }
    state->thread = std::thread([io = &state->io] { io->run(); });
    return std::unique_ptr<ChallengeServer>(new ChallengeServer(std::move(state)));
}

void ChallengeServer::stop() {
    if (!state_ || !state_->thread.joinable()) return;
    state_->server->stop(std::chrono::seconds(1));
    state_->work.reset();
    state_->io.stop();
    state_->thread.join();
}

}  // namespace tessaro::acme
