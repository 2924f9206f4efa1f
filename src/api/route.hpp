// A route: exact path, method, and the handler bound to it with its request kind.
#pragma once
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "api/envelope.hpp"
#include "http/message.hpp"
#include "json/json.hpp"
#include "json/schema.hpp"

namespace tessaro::api {

enum class Method { get, post };

// Runs the request-record step and the handler; answers with the envelope.
using Handler = http::Response (*)(std::string_view body);

// What the document of the interface learns from a handler's signature: its body kind, the schema
// of its request record and of the `data` of its success answer.
struct Operation {
    enum class Body { none, text, json } body = Body::none;
    std::string request;  // JSON bodies: the schema of the request record
    std::string data;     // the schema of `data` in the success answer
};
using Describe = Operation (*)(json::SchemaSet& schemas);

// Checks a route's examples against its records and takes the examples of the records' members
// from them: the request (JSON bodies) decoded as the request record, the answer (the `data` of
// the success answer, JSON text) as the data, which must be written as the service writes it. An
// empty answer is asked from the handler itself (routes that take no request and answer from
// memory). Returns the answer's text, or what does not fit.
using Examples = std::expected<std::string, std::string> (*)(json::SchemaSet& schemas, std::string_view request,
                                                             std::string_view answer);

// A handler with its description and examples (bind<&handler::name> below makes all three).
struct Binding {
    Handler handler;
    Describe describe;
    Examples examples;
};

// Where a handler runs. Every handler runs on the pool for blocking work (it may reach the
// database or the disk) unless its route opts out: only handlers that answer from memory.
enum class Runs { on_pool, on_io_thread };

struct Route {
    std::string_view path;
    Method method;
    Binding binding;
    Runs runs = Runs::on_pool;

    http::Response handle(std::string_view body) const { return binding.handler(body); }
};

// All routes of the service.
std::span<const Route> routes();

// The business areas, one tag each in the document of the interface.
enum class Area { service, people, aids, processes, files, certificates };
struct AreaDoc {
    Area area;
    std::string_view name;
    std::string_view description;
};
std::span<const AreaDoc> area_docs();

// What the document of the interface says of a route beyond its signature.
struct RouteDoc {
    std::string_view path;
    Area area;
    std::string_view summary;      // one line, German, as the store's staff name the operation
    std::string_view description;  // what it reads or writes, in which order, what each failure means
    // The failure answers of the route's own besides 500: 200 with success false (a refusal), 400,
    // 401, 404 (envelopes).
    struct Answers {
        bool refusal = false, bad_request = false, unauthorized = false, not_found = false;
    } answers = {};
    // Plain-text bodies: what the text must be.
    enum class Text { none, number, any } text = Text::none;
    // Examples on the sample data of the sandbox database, as a fresh `make run` serves it when
    // the examples of the routes are sent in the order of the route table: the request body (JSON
    // or plain text; none for GET routes) and the `data` of its success answer as JSON text
    // (empty: the handler's own answer). Certificate routes reach outside and are not run.
    std::string_view request = {};
    std::string_view answer = {};
};
using Text = RouteDoc::Text;
std::span<const RouteDoc> route_docs();

// The route with exactly this path (no query, no trailing-slash variants), or null.
const Route* find_route(std::string_view path);

namespace detail {
template <class F>
struct handler_traits;
template <class T>
struct handler_traits<Result<T> (*)()> {
    using request = void;
    using data = T;
};
template <class T, class A>
struct handler_traits<Result<T> (*)(A)> {
    using request = std::remove_cvref_t<A>;
    using data = T;
};

// Decodes the request (a described record from the JSON body, 400 with the reader's text when that
// fails; the plain body text as std::string_view; or nothing), runs the handler and answers its
// value as data answer, its error as failure answer with the error's status.
template <auto F>
http::Response handle(std::string_view body) {
    using Request = typename handler_traits<decltype(F)>::request;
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

template <class T>
inline constexpr bool is_string_map = false;
template <class V>
inline constexpr bool is_string_map<std::map<std::string, V>> = true;

template <auto F>
std::expected<std::string, std::string> examples(json::SchemaSet& schemas, std::string_view request_text,
                                                 std::string_view answer_text) {
    using Traits = handler_traits<decltype(F)>;
    using Request = typename Traits::request;
    using Data =
        std::conditional_t<std::is_same_v<typename Traits::data, std::string_view>, std::string, typename Traits::data>;
    if constexpr (!std::is_void_v<Request> && !std::is_same_v<Request, std::string_view>) {
        auto request = json::decode<Request>(request_text);
        if (!request) return std::unexpected("request: " + request.error());
        json::collect_examples(schemas, *request);
    }
    if (answer_text.empty()) {
        if constexpr (std::is_void_v<Request>) {
            auto data = F();
            if (!data) return std::unexpected("answer: " + data.error().text);
            json::collect_examples(schemas, *data);
            return json::encode(*data);
        } else {
            return std::unexpected(std::string("answer: none given"));
        }
    } else if constexpr (is_string_map<Data>) {
        return std::unexpected(std::string("answer: a map is the handler's own answer only"));
    } else if constexpr (std::is_same_v<Data, std::nullptr_t>) {
        if (answer_text != "null") return std::unexpected("answer: null expected, not " + std::string(answer_text));
        return std::string(answer_text);
    } else {
        auto data = json::decode<Data>(answer_text);
        if (!data) return std::unexpected("answer: " + data.error());
        if (json::encode(*data) != answer_text)
            return std::unexpected("answer: not as the service writes it: " + json::encode(*data));
        json::collect_examples(schemas, *data);
        return std::string(answer_text);
    }
}

template <auto F>
Operation describe(json::SchemaSet& schemas) {
    using Traits = handler_traits<decltype(F)>;
    Operation operation;
    if constexpr (std::is_same_v<typename Traits::request, std::string_view>) {
        operation.body = Operation::Body::text;
    } else if constexpr (!std::is_void_v<typename Traits::request>) {
        operation.body = Operation::Body::json;
        operation.request = json::schema_of<typename Traits::request>(schemas, json::Use::request);
    }
    operation.data = json::schema_of<typename Traits::data>(schemas, json::Use::response);
    return operation;
}
}  // namespace detail

// Binds a handler `Result<T> f(const Request&)`, `Result<T> f(std::string_view body)` or
// `Result<T> f()` for a row of the route table.
template <auto F>
inline constexpr Binding bind{&detail::handle<F>, &detail::describe<F>, &detail::examples<F>};

}  // namespace tessaro::api
