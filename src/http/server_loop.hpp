// The server loop: one server instance after another, each serving until it is told to stop.
#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "config.hpp"
#include "error.hpp"

namespace tessaro::http {

// Runs server instances on `io` (handlers that block run on `blocking`) until `terminating` is
// set and the running instance is stopped (stop_current_server()). Each instance builds its
// route table, writes the configuration back to config.json, registers its handle in the
// current-server slot and reads cert.pem and key.pem of the working directory afresh: HTTPS
// when they are usable, plain HTTP otherwise. A start-up failure (config.json not writable, the
// address not usable) ends the loop with its error.
Result<void> run_server_loop(boost::asio::io_context& io, boost::asio::thread_pool& blocking,
                             const std::atomic<bool>& terminating, const ApiConfig& (*config)() = service_config);

}  // namespace tessaro::http
