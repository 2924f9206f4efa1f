#include "api/cors.hpp"

#include <algorithm>

namespace tessaro::api {

std::optional<std::string> Cors::allowed(const std::optional<std::string>& origin) const {
    if (!origin || std::ranges::find(origins_, *origin) == origins_.end()) return std::nullopt;
    return origin;
}

http::Response Cors::preflight(const Route& route, const std::optional<std::string>& allowed_origin) const {
    if (!allowed_origin) return http::Response{403, {}, {}, {}, {{"vary", "Origin"}}};
    return http::Response{200,
                          {},
                          {},
                          {},
                          {{"access-control-allow-methods", route.method == Method::get ? "GET, HEAD" : "POST"},
                           {"access-control-allow-headers", "Authorization, Content-Type"},
                           {"access-control-max-age", std::string(max_age)}}};
}

void Cors::allow(http::Response& response, const std::string& allowed_origin) {
    response.headers.emplace_back("access-control-allow-origin", allowed_origin);
    response.headers.emplace_back("vary", "Origin");
}

}  // namespace tessaro::api
