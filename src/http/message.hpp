// What every transport (HTTP/1.1, HTTP/2, with or without TLS) hands to the router, and gets back.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro::http {

enum class BodyState {
    complete,   // `body` holds the whole request body
    too_large,  // longer than the body limit; `body` is incomplete
    failed,     // reading failed; `body_error` says why
    skipped,    // not read (the route does not take a body)
    refused,    // the memory limit refused room for it; `body` is incomplete
};

// A request's head as the dispatcher judges it before anything more is read (Dispatcher::admit): views
// into what the transport received.
struct Head {
    std::string_view method;
    std::string_view target;
    std::optional<std::string_view> authorization;  // the first Authorization header's raw value
};

struct Request {
    std::string method;  // "GET", "POST", "HEAD", ...
    std::string target;  // the request target as sent (path, possibly with a query)
    // The Authorization header's raw value; not kept when the dispatcher admitted the head as
    // authorised (`authorised`), which tells all it needed to know of it.
    std::optional<std::string> authorization;
    bool authorised = false;            // Dispatcher::admit found the head authorised
    std::optional<std::string> origin;  // the Origin header's raw value (browsers send it)
    std::string body;
    BodyState body_state = BodyState::complete;
    std::string body_error;
    std::string_view protocol = "HTTP/1.1";  // "HTTP/1.0", "HTTP/1.1" or "HTTP/2" (a text that lives on)
};

// Content-Type of the service's plain-text answers (front-step failures).
inline constexpr std::string_view text_plain = "text/plain; charset=utf-8";

struct Response {
    unsigned status = 200;
    std::string body;
    std::string_view content_type;  // the Content-Type header, when not empty (a text that lives on)
    std::string allow;              // the Allow header, when not empty
    // Further headers, written after those above: a lower-case name (a text that lives on) and
    // its value.
    std::vector<std::pair<std::string_view, std::string>> headers = {};
};

// Called exactly once per request, from any thread.
using Respond = std::function<void(Response&&)>;

}  // namespace tessaro::http
