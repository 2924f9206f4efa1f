#include "metrics.hpp"

namespace tessaro::metrics {
namespace {

constinit std::array<RouteCounters, route_capacity + 1> routes{};
constinit std::atomic<std::uint64_t> statements_run{0};
constinit std::atomic<std::uint64_t> statements_failed{0};
constinit Histogram statement_durations{};
constinit std::array<std::atomic<std::int64_t>, protocol_names.size()> connections{};

// Taken while the program's static objects are set up, before main.
const double started = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

}  // namespace

void count_request(std::size_t route, Method method, unsigned status, std::chrono::nanoseconds duration) noexcept {
    if (route > route_capacity) route = unmatched_route;
    auto& counters = routes[route];
    counters.answers[static_cast<std::size_t>(method)][status_slot(status)].fetch_add(1, std::memory_order_relaxed);
    counters.duration.observe(duration);
}

void count_statement(bool failed, std::chrono::nanoseconds duration) noexcept {
    statements_run.fetch_add(1, std::memory_order_relaxed);
    if (failed) statements_failed.fetch_add(1, std::memory_order_relaxed);
    statement_durations.observe(duration);
}

void count_unrun_statement() noexcept {
    statements_run.fetch_add(1, std::memory_order_relaxed);
    statements_failed.fetch_add(1, std::memory_order_relaxed);
}

void connection_opened(Protocol protocol) noexcept {
    connections[static_cast<std::size_t>(protocol)].fetch_add(1, std::memory_order_relaxed);
}

void connection_closed(Protocol protocol) noexcept {
    connections[static_cast<std::size_t>(protocol)].fetch_sub(1, std::memory_order_relaxed);
}

const RouteCounters& route_counters(std::size_t route) noexcept {
    return routes[route > route_capacity ? unmatched_route : route];
}

std::uint64_t statements() noexcept { return statements_run.load(std::memory_order_relaxed); }

std::uint64_t failed_statements() noexcept { return statements_failed.load(std::memory_order_relaxed); }

const Histogram& statement_duration() noexcept { return statement_durations; }

std::int64_t open_connections(Protocol protocol) noexcept {
    return connections[static_cast<std::size_t>(protocol)].load(std::memory_order_relaxed);
}

double start_time() noexcept { return started; }

}  // namespace tessaro::metrics
