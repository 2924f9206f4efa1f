// The server loop: one server instance after another, each serving until it is told to stop.
#pragma once
#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>

#include "api/router.hpp"
#include "config.hpp"
#include "error.hpp"
#include "http/dispatcher.hpp"

namespace tessaro {

namespace http {
class Workers;
}

// The dispatcher of one instance, for its configuration.
using DispatcherFactory = std::shared_ptr<const http::Dispatcher> (*)(boost::asio::any_io_executor blocking,
                                                                      const ApiConfig& config);

// Called with the configuration of each instance as it starts, before it listens (for what
// follows the configuration beside the instances, such as the admin address).
using InstanceStart = std::function<void(const ApiConfig&)>;

// Runs server instances on `io` (handlers that block run on `blocking`) until `terminating` is
// set and the running instance is stopped (stop_current_server()). Each instance builds its
// route table, writes the configuration back to config.json, registers its handle in the
// current-server slot and reads cert.pem and key.pem of the working directory afresh: HTTPS
// when they are usable, plain HTTP otherwise. A start-up failure (config.json not writable, the
// address not usable) ends the loop with its error.
Result<void> run_server_loop(boost::asio::io_context& io, const boost::asio::any_io_executor& blocking,
                             const std::atomic<bool>& terminating, const ApiConfig& (*config)() = service_config,
                             DispatcherFactory make_dispatcher = api::service_dispatcher);

// The same with connections spread over `workers` (one io_context per I/O thread).
Result<void> run_server_loop(const std::shared_ptr<http::Workers>& workers,
                             const boost::asio::any_io_executor& blocking, const std::atomic<bool>& terminating,
                             const ApiConfig& (*config)() = service_config,
                             DispatcherFactory make_dispatcher = api::service_dispatcher,
                             const InstanceStart& on_start = {});

}  // namespace tessaro
