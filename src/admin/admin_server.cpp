#include "admin/admin_server.hpp"

#include "admin/metrics_text.hpp"
#include "console.hpp"
#include "log.hpp"
#include "server_address.hpp"

namespace tessaro::admin {
namespace {

http::Response text(unsigned status, std::string body) {
    return http::Response{status, std::move(body), http::text_plain, {}};
}

// The Prometheus text exposition format.
constexpr std::string_view metrics_type = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace

// The admin paths take no body and no token.
http::Admission AdminDispatcher::admit(const http::Request&) const { return {.takes_body = false, .authorised = true}; }

void AdminDispatcher::dispatch(http::Request request, http::Respond respond) const {
    std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
    enum class Path { live, ready, metrics } which;
    if (path == "/live")
        which = Path::live;
    else if (path == "/ready")
        which = Path::ready;
    else if (path == "/metrics")
        which = Path::metrics;
    else
        return respond(http::Response{404, {}, {}, {}});
    if (request.method != "GET" && request.method != "HEAD") return respond(http::Response{405, {}, {}, "GET,HEAD"});

    switch (which) {
        case Path::live:
            return respond(text(200, "live\n"));
        case Path::metrics:
            return respond(http::Response{200, metrics_text(), metrics_type, {}});
        case Path::ready:
            return probe_->ask([respond = std::move(respond)](Result<void> outcome) {
                if (outcome) return respond(text(200, "ready\n"));
                respond(text(503, outcome.error().text + "\n"));
            });
    }
}

Result<std::unique_ptr<http::Server>> start_admin_server(boost::asio::io_context& io,
                                                         boost::asio::any_io_executor blocking,
                                                         const ApiConfig& config) {
    if (!config.admin_address) {
        console::line("no admin address (admin_address is not set in config.json)");
        return nullptr;
    }
    auto endpoint = parse_listen_address(*config.admin_address, "admin_address");
    if (!endpoint) return std::unexpected(endpoint.error());
    auto probe = ReadinessProbe::make(io.get_executor(), std::move(blocking), check_database);
    auto server =
        std::make_unique<http::Server>(io, std::make_shared<const AdminDispatcher>(std::move(probe)), *endpoint);
    if (auto listening = server->listen(); !listening) return std::unexpected(listening.error());
    auto address = endpoint->address().to_string();
    if (endpoint->address().is_v6()) address = "[" + address + "]";
    log::get("tessaro")->info("ADMIN LISTENING ON {}:{}", address, server->port());
    console::line("admin address " + url_of("http", {endpoint->address(), server->port()}) +
                  " (plain HTTP, no token: /live, /ready, /metrics)");
    return server;
}

}  // namespace tessaro::admin
