// The admin address: /live, /ready and /metrics over plain HTTP, GET and HEAD only, no token.
// It is meant for loopback or a private network, beside the API on its own address.
//   /live     200 "live": the process serves.
//   /ready    200 "ready" when "SELECT 1" succeeds on the business database within 2 s; else 503
//             with the database's error text (or the time-out). One probe at a time: callers
//             that ask while it runs share its answer.
//   /metrics  the counters in the Prometheus text format.
//   /openapi.json  the document of the interface, its servers' defaults the API address (https
//             when the service serves TLS) and this address.
//   /docs     a page to read the document and try the routes (Swagger UI, built in), with its
//             files below /docs/.
// The probes' bodies are plain text (UTF-8) ending in a line feed; other paths 404, other methods 405.
#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "admin/readiness_probe.hpp"
#include "api/openapi.hpp"
#include "config.hpp"
#include "error.hpp"
#include "http/dispatcher.hpp"
#include "http/server.hpp"

namespace tessaro::admin {

class AdminDispatcher final : public http::Dispatcher, public std::enable_shared_from_this<AdminDispatcher> {
public:
    // `blocking` makes the document (once for each scheme); `addresses` are the API address and
    // this one, as the document names them.
    AdminDispatcher(std::shared_ptr<ReadinessProbe> probe, boost::asio::any_io_executor blocking,
                    api::DocumentAddresses addresses)
        : probe_(std::move(probe)), blocking_(std::move(blocking)), addresses_(std::move(addresses)) {}

    http::Admission admit(const http::Head& head) const override;
    void dispatch(http::Request request, http::Respond respond) const override;

    // The admin port as bound, for the document's servers.
    void set_admin_port(std::string port);

private:
    // The document for the service as it serves now (https when cert.pem and key.pem fit).
    http::Response document() const;

    std::shared_ptr<ReadinessProbe> probe_;
    boost::asio::any_io_executor blocking_;
    mutable std::mutex documents_mutex_;
    api::DocumentAddresses addresses_;  // guarded by documents_mutex_
    mutable std::string documents_[2];  // for http and https, made at first use
};

// The admin server of `config` listening on `admin_address`, or null when it is not set. Fails
// when the address is not valid or cannot be bound.
[[nodiscard]] Result<std::unique_ptr<http::Server>> start_admin_server(boost::asio::io_context& io,
                                                                       boost::asio::any_io_executor blocking,
                                                                       const ApiConfig& config);

}  // namespace tessaro::admin
