#include "api/router.hpp"

#include <malloc.h>

#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>

#include "api/envelope.hpp"
#include "api/front_steps.hpp"
#include "api/route.hpp"
#include "log.hpp"
#include "metrics.hpp"
#include "platform/per_thread.hpp"

namespace tessaro::api {
namespace {

// After a request with a body this large the heap returns its free pages to the system.
constexpr std::size_t large_body = 4 << 20;

std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

bool method_allowed(const Route& route, std::string_view method) {
    if (route.method == Method::get) return method == "GET" || method == "HEAD";
    return method == "POST";
}

// The logger of answered requests, looked up once per thread and again only when init() or
// shutdown() replaced the loggers (the registry's lookup takes a lock and hashes the name).
std::shared_ptr<spdlog::logger> request_logger() {
    static platform::PerThread<std::weak_ptr<spdlog::logger>> of_thread;
    auto& kept = of_thread.get();
    if (auto logger = kept.lock()) return logger;
    auto logger = log::get("tessaro::request");
    kept = logger;
    return logger;
}

// The line of an answered request: never its token, its query or its body. Put together piece by
// piece (fmt's formatting took twice the instructions of the rest of the line's way to the file).
void log_answer(std::string_view method, std::string_view path, unsigned status, std::size_t bytes,
                std::chrono::steady_clock::duration took, std::string_view protocol) {
    auto logger = request_logger();
    if (!logger->should_log(spdlog::level::info)) return;
    const auto us = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    spdlog::memory_buf_t line;
    {
        // The fixed texts and four numbers of at most 20 digits each.
        log::LineWriter piece(line, method.size() + path.size() + protocol.size() + 40 + 4 * InPlaceText::number_room);
        piece.text(method);
        piece.put(' ');
        piece.text(path);
        piece.put(' ');
        piece.number(status);
        piece.text(" bytes=");
        piece.number(bytes);
        piece.text(" duration=");
        piece.number(us / 1000);
        piece.put('.');
        piece.number(us % 1000, 3);
        piece.text("ms protocol=");
        piece.text(protocol);
    }
    logger->log(spdlog::level::info, spdlog::string_view_t(line.data(), line.size()));
}

// The handler border: whatever escapes a handler becomes one 500 answer.
http::Response run_handler(const Route& route, std::string_view body) {
    try {
        return route.handle(body);
    } catch (const std::bad_alloc&) {
        return failure_answer("Memory limit reached, abort query", 500);
    } catch (const std::exception& e) {
        return failure_answer(e.what(), 500);
    } catch (...) {
        return failure_answer("Unbekannter Fehler", 500);
    }
}

}  // namespace

Router::Router(std::span<const Route> routes, boost::asio::any_io_executor blocking, std::string token,
               std::optional<std::vector<std::string>> cors_origins)
    : blocking_(std::move(blocking)), token_(std::move(token)) {
    if (cors_origins) cors_.emplace(std::move(*cors_origins));
    for (const auto& route : routes) by_path_.emplace(route.path, &route);
    if (routes.data() == api::routes().data()) counted_ = routes.data();
}

const Route* Router::find(std::string_view path) const {
    auto it = by_path_.find(path);
    return it == by_path_.end() ? nullptr : it->second;
}

http::Admission Router::admit(const http::Head& head) const {
    const Route* route = find(path_of(head.target));
    auto token = bearer_token(head.authorization);
    const auto* presented = std::get_if<std::string_view>(&token);
    return {.takes_body = route && route->method == Method::post && head.method == "POST",
            .authorised = presented && token_matches(*presented, token_)};
}

void Router::dispatch(http::Request request, http::Respond respond) const {
    auto started = std::chrono::steady_clock::now();
    const Route* route = find(path_of(request.target));
    // The metrics slot: the route's position in the service's table, or the one of unmatched requests.
    std::size_t slot = route && counted_ ? static_cast<std::size_t>(route - counted_) : metrics::unmatched_route;
    bool counted = counted_ != nullptr;
    // A browser app's origin, when it is listed: named in every answer.
    std::optional<std::string> origin = cors_ ? cors_->allowed(request.origin) : std::nullopt;
    auto answer = [method = request.method, target = request.target, protocol = request.protocol, started, slot,
                   counted, origin, respond = std::move(respond)](http::Response&& response) {
        if (origin) Cors::allow(response, *origin);
        auto took = std::chrono::steady_clock::now() - started;
        if (counted) metrics::count_request(slot, metrics::method_of(method), response.status, took);
        if (response.status >= 500) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took);
            log::get("tessaro")->error("response failed status={} method={} uri={} latency={} ms", response.status,
                                       method, target, ms.count());
        }
        log_answer(method, path_of(target), response.status, response.body.size(), took, protocol);
        respond(std::move(response));
    };

    if (!route) return answer(http::Response{404, {}, {}, {}});
    // A browser's preflight asks without the token whether its page may send the request.
    if (cors_ && request.method == "OPTIONS" && request.origin) return answer(cors_->preflight(*route, origin));
    if (!method_allowed(*route, request.method))
        return answer(http::Response{405, {}, {}, route->method == Method::get ? "GET,HEAD" : "POST"});

    // A head the transport had admitted as authorised passed steps 1 and 3 then.
    std::variant<std::string_view, http::Response> token;
    if (!request.authorised) {
        token = bearer_token(request.authorization);
        if (auto* failure = std::get_if<http::Response>(&token)) return answer(std::move(*failure));
    }
    if (route->method == Method::post) {
        if (request.body_state == http::BodyState::refused)
            return answer(failure_answer("Memory limit reached, abort query", 500));
        if (auto failure = body_failure(request)) return answer(std::move(*failure));
    }
    if (!request.authorised && !token_matches(std::get<std::string_view>(token), token_))
        return answer(token_failure());

    if (route->runs == Runs::on_io_thread) return answer(run_handler(*route, request.body));
    boost::asio::post(blocking_, [route, body = std::move(request.body), answer = std::move(answer)]() mutable {
        // The pool's threads end the process on an exception: a refusal on the answer path (the
        // handler's own are caught inside run_handler) becomes the 500 answer, or is dropped when
        // even that finds no memory (the time limit then answers the request).
        try {
            answer(run_handler(*route, body));
            // The heap gives the pages of a large request back (glibc keeps freed memory).
            if (body.size() >= large_body) {
                body = std::string();
#ifdef _WIN32
                _heapmin();
#else
                malloc_trim(0);
#endif
            }
        } catch (const std::bad_alloc&) {
            try {
                answer(failure_answer("Memory limit reached, abort query", 500));
            } catch (const std::bad_alloc&) {
            }
        }
    });
}

std::shared_ptr<const http::Dispatcher> service_dispatcher(boost::asio::any_io_executor blocking,
                                                           const ApiConfig& config) {
    return std::make_shared<const Router>(routes(), std::move(blocking), config.token, config.cors_origins);
}

}  // namespace tessaro::api
