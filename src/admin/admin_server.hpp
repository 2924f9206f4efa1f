// The admin address: /live, /ready and /metrics over plain HTTP, GET and HEAD only, no token.
// It is meant for loopback or a private network, beside the API on its own address.
//   /live     200 "live": the process serves.
//   /ready    200 "ready" when "SELECT 1" succeeds on the business database within 2 s; else 503
//             with the database's error text (or the time-out). One probe at a time: callers
//             that ask while it runs share its answer.
//   /metrics  the counters in the Prometheus text format.
// Bodies are plain text (UTF-8) ending in a line feed; other paths 404, other methods 405.
#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <string_view>

#include "admin/readiness_probe.hpp"
#include "config.hpp"
#include "error.hpp"
#include "http/dispatcher.hpp"
#include "http/server.hpp"

namespace tessaro::admin {

class AdminDispatcher final : public http::Dispatcher {
public:
    explicit AdminDispatcher(std::shared_ptr<ReadinessProbe> probe) : probe_(std::move(probe)) {}

    http::Admission admit(const http::Head& head) const override;
    void dispatch(http::Request request, http::Respond respond) const override;

private:
    std::shared_ptr<ReadinessProbe> probe_;
};

// The admin server of `config` listening on `admin_address`, or null when it is not set. Fails
// when the address is not valid or cannot be bound.
[[nodiscard]] Result<std::unique_ptr<http::Server>> start_admin_server(boost::asio::io_context& io,
                                                                       boost::asio::any_io_executor blocking,
                                                                       const ApiConfig& config);

}  // namespace tessaro::admin
