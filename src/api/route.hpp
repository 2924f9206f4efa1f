// A route: exact path, method, and the handler bound to it with its request kind.
#pragma once
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "api/envelope.hpp"
#include "http/message.hpp"
#include "json/json.hpp"

namespace tessaro::api {

enum class Method { get, post };

// Answer of routes whose handler is not built yet: 501 "Nicht implementiert".
http::Response not_implemented(std::string_view body);

// Runs the request-record step and the handler; answers with the envelope.
using Handler = http::Response (*)(std::string_view body);

// Where a handler runs. Every handler runs on the pool for blocking work (it may reach the
// database or the disk) unless its route opts out: only handlers that answer from memory.
enum class Runs { on_pool, on_io_thread };

struct Route {
    std::string_view path;
    Method method;
    Handler handler = not_implemented;
    Runs runs = Runs::on_pool;
};

// All routes of the service.
std::span<const Route> routes();

// The route with exactly this path (no query, no trailing-slash variants), or null.
const Route* find_route(std::string_view path);

namespace detail {
template <class F>
struct handler_traits;
template <class R>
struct handler_traits<R (*)()> {
    using request = void;
};
template <class R, class A>
struct handler_traits<R (*)(A)> {
    using request = std::remove_cvref_t<A>;
};
}  // namespace detail

// Binds a handler `Result<T> f(...)` taking a described request record (decoded from the JSON body,
// 400 with the reader's text when that fails), the plain body text (std::string_view), or nothing.
// Its value is answered as data answer, its error as failure answer with the error's status.
template <auto F>
http::Response bind(std::string_view body) {
    using Request = typename detail::handler_traits<decltype(F)>::request;
    auto answer = [](const auto& result) { return result ? data_answer(*result) : error_answer(result.error()); };
    if constexpr (std::is_void_v<Request>) {
        (void)body;
        return answer(F());
    } else if constexpr (std::is_same_v<Request, std::string_view>) {
        return answer(F(body));
    } else {
        auto request = json::decode<Request>(body);
        if (!request) return record_failure(request.error());
        return answer(F(std::move(*request)));  // a handler may take its record by value and keep parts of it
    }
}

}  // namespace tessaro::api
