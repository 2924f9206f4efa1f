#include "http/server_loop.hpp"

#include <memory>

#include "http/server.hpp"
#include "http/tls.hpp"
#include "log.hpp"
#include "restart.hpp"
#include "server_address.hpp"

namespace tessaro::http {

Result<void> run_server_loop(boost::asio::io_context& io, boost::asio::thread_pool& blocking,
                             const std::atomic<bool>& terminating, const ApiConfig& (*config_of)(),
                             DispatcherFactory make_dispatcher) {
    auto logger = log::get("tessaro");
    while (!terminating) {
        logger->info("STARTING SERVER");
        const ApiConfig& config = config_of();
        auto router = make_dispatcher(blocking.get_executor(), config.token);
        if (auto saved = save_config(config); !saved) return std::unexpected(saved.error());
        auto endpoint = parse_server_address(config.rest_ip, config.rest_port);
        if (!endpoint) return std::unexpected(endpoint.error());

        auto handle = std::make_shared<ServerHandle>();
        set_current_server(handle);
        if (terminating) break;

        auto tls = load_tls("cert.pem", "key.pem");
        logger->info("LISTENING ON PORT {}", config.rest_port);
        if (!tls) logger->warn("CURRENTLY ONLY HTTP, NO CERTIFICATE FOUND OR CERTIFICATE IS WRONG");
        Server server(io, router, *endpoint, tls);
        if (auto listening = server.listen(); !listening) return std::unexpected(listening.error());
        handle->wait();
        server.stop();
    }
    return {};
}

}  // namespace tessaro::http
