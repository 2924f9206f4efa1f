// The process-wide counters behind the admin's /metrics: requests by route, method and status and
// their durations, statements run and failed and their durations, open connections by protocol,
// database connections opened, reused and discarded.
// Every count is one relaxed atomic add on a fixed slot (a route by its position in the route
// table, a status by its place in `statuses`): no lock, no lookup, nothing allocated. Request
// counts go to one of several copies, chosen per thread, so that I/O threads answering the same
// route do not contend for one cache line; reading sums the copies.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessaro::metrics {

// Histogram bucket bounds in seconds (as the exposition writes them) and in nanoseconds.
struct Bound {
    std::string_view seconds;
    std::int64_t nanoseconds;
};
inline constexpr std::array<Bound, 16> bounds = {{{"0.0005", 500'000},
                                                  {"0.001", 1'000'000},
                                                  {"0.0025", 2'500'000},
                                                  {"0.005", 5'000'000},
                                                  {"0.01", 10'000'000},
                                                  {"0.025", 25'000'000},
                                                  {"0.05", 50'000'000},
                                                  {"0.1", 100'000'000},
                                                  {"0.25", 250'000'000},
                                                  {"0.5", 500'000'000},
                                                  {"1", 1'000'000'000},
                                                  {"2.5", 2'500'000'000},
                                                  {"5", 5'000'000'000},
                                                  {"10", 10'000'000'000},
                                                  {"30", 30'000'000'000},
                                                  {"60", 60'000'000'000}}};

// A histogram's figures as read: per bucket (not cumulative) and the sum.
struct HistogramCounts {
    std::array<std::uint64_t, bounds.size() + 1> buckets{};
    std::uint64_t nanoseconds = 0;
};

// Durations in fixed buckets: buckets[i] counts observations above bounds[i - 1] up to bounds[i];
// the last bucket those above every bound.
struct Histogram {
    std::array<std::atomic<std::uint64_t>, bounds.size() + 1> buckets{};
    std::atomic<std::uint64_t> nanoseconds{0};  // the sum of the observations

    void observe(std::chrono::nanoseconds duration) noexcept {
        const std::int64_t ns = duration.count() < 0 ? 0 : duration.count();
        std::size_t i = 0;
        while (i < bounds.size() && ns > bounds[i].nanoseconds) ++i;
        buckets[i].fetch_add(1, std::memory_order_relaxed);
        nanoseconds.fetch_add(static_cast<std::uint64_t>(ns), std::memory_order_relaxed);
    }

    void add_to(HistogramCounts& counts) const noexcept {
        for (std::size_t i = 0; i < buckets.size(); ++i)
            counts.buckets[i] += buckets[i].load(std::memory_order_relaxed);
        counts.nanoseconds += nanoseconds.load(std::memory_order_relaxed);
    }
};

// Request methods as counted; any other method is counted as `other`.
enum class Method : std::uint8_t { get, head, post, other };
inline constexpr std::array<std::string_view, 4> method_names = {"GET", "HEAD", "POST", "other"};

constexpr Method method_of(std::string_view method) noexcept {
    if (method == "GET") return Method::get;
    if (method == "HEAD") return Method::head;
    if (method == "POST") return Method::post;
    return Method::other;
}

// The statuses the service answers, each counted on its own; any other status goes to the slot
// after them, written as "other".
inline constexpr std::array<unsigned, 15> statuses = {200, 400, 401, 403, 404, 405, 408, 413,
                                                      415, 431, 500, 501, 502, 503, 504};
inline constexpr std::size_t status_slots = statuses.size() + 1;

constexpr std::size_t status_slot(unsigned status) noexcept {
    std::size_t i = 0;
    while (i < statuses.size() && statuses[i] != status) ++i;
    return i;
}

// The route slots: the rows of the route table by position (the table has at most
// `route_capacity` rows, checked where it is defined), and one for requests that match no route.
inline constexpr std::size_t route_capacity = 128;
inline constexpr std::size_t unmatched_route = route_capacity;

// A route's figures as read, summed over the copies.
struct RouteCounts {
    std::array<std::array<std::uint64_t, status_slots>, method_names.size()> answers{};
    HistogramCounts duration;
};

enum class Protocol : std::uint8_t { http1, http2 };
inline constexpr std::array<std::string_view, 2> protocol_names = {"http1", "http2"};

// Why a kept database connection was closed without being used again: idle longer than
// db_keep_seconds, found dead before use, or given up because the configuration changed (another
// connection string, fewer connections to keep).
enum class Discard : std::uint8_t { idle, dead, changed };
inline constexpr std::array<std::string_view, 3> discard_names = {"idle", "dead", "changed"};

// Counting.
void count_request(std::size_t route, Method method, unsigned status, std::chrono::nanoseconds duration) noexcept;
// A statement that ran on an open connection (failed or not), with its duration.
void count_statement(bool failed, std::chrono::nanoseconds duration) noexcept;
// A statement that failed before it could run (no connection).
void count_unrun_statement() noexcept;
// Database connections: one connected, a kept one taken instead of connecting, a kept one closed
// unused, and how many are kept idle now.
void db_connection_opened() noexcept;
void db_connection_reused() noexcept;
void db_connection_discarded(Discard reason) noexcept;
void set_db_connections_kept(std::int64_t idle) noexcept;
void connection_opened(Protocol protocol) noexcept;
void connection_closed(Protocol protocol) noexcept;

// Reading (any thread, any time: each figure is read on its own, relaxed).
RouteCounts route_counts(std::size_t route) noexcept;
std::uint64_t statements() noexcept;
std::uint64_t failed_statements() noexcept;
HistogramCounts statement_durations() noexcept;
std::int64_t open_connections(Protocol protocol) noexcept;
std::uint64_t db_connections_opened() noexcept;
std::uint64_t db_connections_reused() noexcept;
std::uint64_t db_connections_discarded(Discard reason) noexcept;
std::int64_t db_connections_kept() noexcept;
// When the process started, in seconds since the Unix epoch.
double start_time() noexcept;

}  // namespace tessaro::metrics
