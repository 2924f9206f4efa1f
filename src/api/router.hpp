// Matches a request to its route, runs the front steps and the handler, and answers exactly once.
#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/cors.hpp"
#include "api/route.hpp"
#include "config.hpp"
#include "http/dispatcher.hpp"

namespace tessaro::api {

class Router final : public http::Dispatcher {
public:
    // Serves `routes` (kept by reference: a table of static storage, such as routes()).
    // `blocking` runs handlers that reach the database or the disk; `token` is the API key;
    // `cors_origins` the origins of browser apps allowed in (none: no CORS answers, OPTIONS 405).
    Router(std::span<const Route> routes, boost::asio::any_io_executor blocking, std::string token,
           std::optional<std::vector<std::string>> cors_origins = std::nullopt);

    // The route with exactly this path (no query, no trailing-slash variants), or null.
    const Route* find(std::string_view path) const;

    // A body is taken by POST routes only, and read only with the valid token: a client without
    // it is answered from the head (400 or 401), whatever it sends after.
    http::Admission admit(const http::Head& head) const override;

    // Answers the request through `respond`, exactly once, possibly on another thread.
    // Every answer with a 5xx status leaves an ERROR line "response failed".
    void dispatch(http::Request request, http::Respond respond) const override;

private:
    std::unordered_map<std::string_view, const Route*> by_path_;
    // The service's route table is counted in the metrics, a route by its position in it.
    const Route* counted_ = nullptr;
    boost::asio::any_io_executor blocking_;
    std::string token_;
    std::optional<Cors> cors_;
};

// The dispatcher of the service's route table for one instance (handlers that block run on
// `blocking`; the configuration gives the API key and the origins of browser apps).
std::shared_ptr<const http::Dispatcher> service_dispatcher(boost::asio::any_io_executor blocking,
                                                           const ApiConfig& config);

}  // namespace tessaro::api
