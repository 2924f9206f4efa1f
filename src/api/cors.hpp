// Answers for browser apps on other origins (CORS), given only when config.json lists origins in
// `cors_origins`. A listed origin gets Access-Control-Allow-Origin with its own name on every
// answer (never "*": the token travels in the Authorization header, which no page may send to the
// service unless its origin is listed), and its preflight requests (OPTIONS with Origin) are
// answered for the route's methods with the headers a client sends: Authorization and
// Content-Type. An origin not listed gets no such header, and its preflight 403.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/route.hpp"
#include "http/message.hpp"

namespace tessaro::api {

class Cors {
public:
    explicit Cors(std::vector<std::string> origins) : origins_(std::move(origins)) {}

    // How long a browser may keep a preflight's answer, in seconds.
    static constexpr std::string_view max_age = "600";

    // The origin when it is listed.
    std::optional<std::string> allowed(const std::optional<std::string>& origin) const;

    // The answer to a preflight request for `route` from `origin` (listed or not).
    http::Response preflight(const Route& route, const std::optional<std::string>& allowed_origin) const;

    // Names the allowed origin in an answer.
    static void allow(http::Response& response, const std::string& allowed_origin);

private:
    std::vector<std::string> origins_;
};

}  // namespace tessaro::api
