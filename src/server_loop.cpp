#include "server_loop.hpp"

#include <memory>

#include "console.hpp"
#include "http/server.hpp"
#include "http/tls.hpp"
#include "log.hpp"
#include "restart.hpp"
#include "server_address.hpp"
#include "systemd_notify.hpp"

namespace tessaro {
namespace {

// Once the listener is bound: how the instance serves, on the console, in the log and to systemd.
void announce_serving(const boost::asio::ip::tcp::endpoint& bound, bool https, std::string_view plain_why) {
    auto line = http::describe_serving(bound, https, "cert.pem", plain_why);
    log::get("tessaro")->info("{}", line);
    console::line(line);
    systemd::notify_ready(line);
}

}  // namespace

Result<void> run_server_loop(boost::asio::io_context& io, const boost::asio::any_io_executor& blocking,
                             const std::atomic<bool>& terminating, const ApiConfig& (*config_of)(),
                             DispatcherFactory make_dispatcher) {
    return run_server_loop(std::make_shared<http::Workers>(io), blocking, terminating, config_of, make_dispatcher);
}

Result<void> run_server_loop(const std::shared_ptr<http::Workers>& workers,
                             const boost::asio::any_io_executor& blocking, const std::atomic<bool>& terminating,
                             const ApiConfig& (*config_of)(), DispatcherFactory make_dispatcher,
                             const InstanceStart& on_start) {
    auto logger = log::get("tessaro");
    // The listening socket outlives the instances: each takes it over from the one before, which
    // then ends its connections as a handover (their clients come back to the new instance).
    std::shared_ptr<http::Listener> listener;
    std::unique_ptr<http::Server> previous;
    while (!terminating) {
        logger->info("STARTING SERVER");
        const ApiConfig& config = config_of();
        auto router = make_dispatcher(blocking, config);
        if (auto saved = save_config(config); !saved) return std::unexpected(saved.error());
        auto endpoint = parse_server_address(config.rest_ip, config.rest_port);
        if (!endpoint) return std::unexpected(endpoint.error());

        if (on_start) on_start(config);
        auto handle = std::make_shared<ServerHandle>();
        set_current_server(handle);
        if (terminating) break;

        std::string plain_why;
        auto tls = http::load_tls("cert.pem", "key.pem", &plain_why);
        logger->info("LISTENING ON PORT {}", config.rest_port);
        if (!tls) logger->warn("CURRENTLY ONLY HTTP, NO CERTIFICATE FOUND OR CERTIFICATE IS WRONG");
        if (!listener || listener->endpoint() != *endpoint)
            listener = std::make_shared<http::Listener>(workers, *endpoint);
        auto server = std::make_unique<http::Server>(listener, router, tls);
        if (auto listening = server->listen(); !listening) return std::unexpected(listening.error());
        announce_serving({endpoint->address(), server->port()}, tls != nullptr, plain_why);
        if (previous) previous->stop();  // the instance before ends its connections (within its grace period)
        previous.reset();
        handle->wait();
        previous = std::move(server);
    }
    if (previous) previous->stop();
    return {};
}

}  // namespace tessaro
