#include "admin/admin_server.hpp"

#include <boost/asio/post.hpp>

#include "admin/docs_page.hpp"
#include "admin/metrics_text.hpp"
#include "console.hpp"
#include "http/tls.hpp"
#include "log.hpp"
#include "server_address.hpp"

namespace tessaro::admin {
namespace {

http::Response text(unsigned status, std::string body) {
    return http::Response{status, std::move(body), http::text_plain, {}};
}

// The Prometheus text exposition format.
constexpr std::string_view metrics_type = "text/plain; version=0.0.4; charset=utf-8";
constexpr std::string_view json_type = "application/json";

// An address as the host part of a URL: IPv6 in brackets.
std::string url_host(const boost::asio::ip::address& address) {
    return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

}  // namespace

void AdminDispatcher::set_admin_port(std::string port) {
    std::lock_guard lock(documents_mutex_);
    addresses_.admin_port = std::move(port);
    for (auto& document : documents_) document.clear();
}

http::Response AdminDispatcher::document() const {
    const bool tls = http::load_tls("cert.pem", "key.pem") != nullptr;
    std::lock_guard lock(documents_mutex_);
    std::string& document = documents_[tls];
    if (document.empty()) {
        api::DocumentAddresses addresses = addresses_;
        addresses.scheme = tls ? "https" : "http";
        auto made = api::openapi_document(addresses);
        if (!made) return text(500, made.error().text + "\n");
        document = std::move(*made);
    }
    return http::Response{200, document, json_type, {}};
}

// The admin paths take no body and no token.
http::Admission AdminDispatcher::admit(const http::Head&) const { return {.takes_body = false, .authorised = true}; }

void AdminDispatcher::dispatch(http::Request request, http::Respond respond) const {
    std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
    enum class Path { live, ready, metrics, document, page } which;
    auto page_file = docs_page_file(path);
    if (path == "/live")
        which = Path::live;
    else if (path == "/ready")
        which = Path::ready;
    else if (path == "/metrics")
        which = Path::metrics;
    else if (path == "/openapi.json")
        which = Path::document;
    else if (page_file)
        which = Path::page;
    else
        return respond(http::Response{404, {}, {}, {}});
    if (request.method != "GET" && request.method != "HEAD") return respond(http::Response{405, {}, {}, "GET,HEAD"});

    switch (which) {
        case Path::live:
            return respond(text(200, "live\n"));
        case Path::metrics:
            return respond(http::Response{200, metrics_text(), metrics_type, {}});
        case Path::page:
            return respond(http::Response{200, std::string(page_file->body), page_file->content_type, {}});
        case Path::document:
            // Made on the pool for blocking work (it takes a while the first time, and reads the
            // certificate files).
            return boost::asio::post(blocking_, [self = shared_from_this(), respond = std::move(respond)] {
                try {
                    respond(self->document());
                } catch (const std::exception& e) {
                    respond(text(500, std::string(e.what()) + "\n"));
                }
            });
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
    auto probe = ReadinessProbe::make(io.get_executor(), blocking, check_database);
    api::DocumentAddresses addresses;
    if (auto api_address = parse_server_address(config.rest_ip, config.rest_port)) {
        addresses.host = url_host(api_address->address());
        addresses.port = config.rest_port;
    }
    addresses.admin_host = url_host(endpoint->address());
    // The admin port as bound (the address may name port 0) is known once it listens.
    auto dispatcher = std::make_shared<AdminDispatcher>(std::move(probe), std::move(blocking), addresses);
    auto server = std::make_unique<http::Server>(io, dispatcher, *endpoint);
    if (auto listening = server->listen(); !listening) return std::unexpected(listening.error());
    dispatcher->set_admin_port(std::to_string(server->port()));
    auto address = endpoint->address().to_string();
    if (endpoint->address().is_v6()) address = "[" + address + "]";
    log::get("tessaro")->info("ADMIN LISTENING ON {}:{}", address, server->port());
    console::line("admin address " + url_of("http", {endpoint->address(), server->port()}) +
                  " (plain HTTP, no token: /live, /ready, /metrics)");
    return server;
}

}  // namespace tessaro::admin
