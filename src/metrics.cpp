/*
 * Keeps the counts in static storage: writers add to atomics, and readers load them or sum them. A
 * request count is placed by the calling thread's copy, then by route, method and status slot, and
 * route_counts undoes the split by adding the same route up over the copies. Statement, protocol
 * and database figures exist once, so reading them is a plain load. The adds are relaxed and
 * independent of each other, so a reader may see one figure of an event before the next one.
 */
#include "metrics.hpp"

namespace tessaro::metrics {
namespace {

// One route's counters, on cache lines of their own.
struct alignas(64) RouteCounters {
    std::array<std::array<std::atomic<std::uint64_t>, status_slots>, method_names.size()> answers{};
    Histogram duration;
};

// The copies of the request counters; a thread counts on the one it was given at its first count.
constexpr std::size_t copies = 8;
// The extra row, index 128, is unmatched_route. constinit puts the zeros in place before any
// constructor runs, so a count made while other static objects are being set up is kept.
constinit std::array<std::array<RouteCounters, route_capacity + 1>, copies> routes{};
constinit std::atomic<std::size_t> next_copy{0};
// Handed out in turn: the first eight threads to count get copies 0 to 7 and the ninth shares copy
// 0, so the slots must be atomic even within a copy.
thread_local const std::size_t own_copy = next_copy.fetch_add(1, std::memory_order_relaxed) % copies;

constinit std::atomic<std::uint64_t> statements_run{0};
constinit std::atomic<std::uint64_t> statements_failed{0};
constinit Histogram statement_histogram{};
constinit std::array<std::atomic<std::int64_t>, protocol_names.size()> connections{};
constinit std::atomic<std::uint64_t> db_opened{0};
constinit std::atomic<std::uint64_t> db_reused{0};
constinit std::array<std::atomic<std::uint64_t>, discard_names.size()> db_discarded{};
constinit std::atomic<std::int64_t> db_kept{0};

// Taken while the program's static objects are set up, before main.
const double started = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

}  // namespace

void count_request(std::size_t route, Method method, unsigned status, std::chrono::nanoseconds duration) noexcept {
    // Index 128 is valid; from 129 on the index would leave the array, so such requests count as
    // unmatched.
    if (route > route_capacity) route = unmatched_route;
    auto& counters = routes[own_copy][route];
    // Status 404 lands in slot 4; 418, which is not in `statuses`, lands in the last slot, 15.
    counters.answers[static_cast<std::size_t>(method)][status_slot(status)].fetch_add(1, std::memory_order_relaxed);
    counters.duration.observe(duration);
}

void count_statement(bool failed, std::chrono::nanoseconds duration) noexcept {
    statements_run.fetch_add(1, std::memory_order_relaxed);
    if (failed) statements_failed.fetch_add(1, std::memory_order_relaxed);
    statement_histogram.observe(duration);
}

// Leaves the histogram alone: nothing ran, and a zero duration would pull the distribution down.
// The buckets therefore add up to fewer than statements_run once this has been called.
void count_unrun_statement() noexcept {
    statements_run.fetch_add(1, std::memory_order_relaxed);
    statements_failed.fetch_add(1, std::memory_order_relaxed);
}

void db_connection_opened() noexcept { db_opened.fetch_add(1, std::memory_order_relaxed); }

void db_connection_reused() noexcept { db_reused.fetch_add(1, std::memory_order_relaxed); }

void db_connection_discarded(Discard reason) noexcept {
    db_discarded[static_cast<std::size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
}

// A level, not a total: the value replaces the previous one, so the caller passes the whole
// current number.
void set_db_connections_kept(std::int64_t idle) noexcept { db_kept.store(idle, std::memory_order_relaxed); }

void connection_opened(Protocol protocol) noexcept {
    connections[static_cast<std::size_t>(protocol)].fetch_add(1, std::memory_order_relaxed);
}

// Must be paired with connection_opened for the same protocol, or the level drifts for good.
void connection_closed(Protocol protocol) noexcept {
    connections[static_cast<std::size_t>(protocol)].fetch_sub(1, std::memory_order_relaxed);
}

RouteCounts route_counts(std::size_t route) noexcept {
    if (route > route_capacity) route = unmatched_route;
    RouteCounts counts;
    // Counting goes on during the walk, so the answers and the durations may differ by requests
    // that arrive meanwhile.
    for (const auto& copy : routes) {
        const auto& counters = copy[route];
        for (std::size_t m = 0; m < counts.answers.size(); ++m)
            for (std::size_t s = 0; s < status_slots; ++s)
                counts.answers[m][s] += counters.answers[m][s].load(std::memory_order_relaxed);
        counters.duration.add_to(counts.duration);
    }
    return counts;
}

std::uint64_t statements() noexcept { return statements_run.load(std::memory_order_relaxed); }

std::uint64_t failed_statements() noexcept { return statements_failed.load(std::memory_order_relaxed); }

HistogramCounts statement_durations() noexcept {
    HistogramCounts counts;
    statement_histogram.add_to(counts);
    return counts;
}

std::int64_t open_connections(Protocol protocol) noexcept {
    return connections[static_cast<std::size_t>(protocol)].load(std::memory_order_relaxed);
}

std::uint64_t db_connections_opened() noexcept { return db_opened.load(std::memory_order_relaxed); }

std::uint64_t db_connections_reused() noexcept { return db_reused.load(std::memory_order_relaxed); }

std::uint64_t db_connections_discarded(Discard reason) noexcept {
    return db_discarded[static_cast<std::size_t>(reason)].load(std::memory_order_relaxed);
}

std::int64_t db_connections_kept() noexcept { return db_kept.load(std::memory_order_relaxed); }

double start_time() noexcept { return started; }

}  // namespace tessaro::metrics
