#include "admin/metrics_text.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "api/route.hpp"
#include "memory_limit.hpp"
#include "metrics.hpp"

namespace tessaro::admin {
namespace {

void append_number(std::string& out, std::uint64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void append_number(std::string& out, std::int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Shortest round-trip form ("0.0123", "1.7661e+09").
void append_number(std::string& out, double value) {
    char digits[32];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void family(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// A label value: backslash, double quote and line feed escaped. Route paths need none of it,
// but nothing here relies on that.
void append_label(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += "=\"";
    for (char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
}

// One histogram's lines: cumulative buckets, the sum and the count (the count is the +Inf
// bucket, so the lines of one scrape always agree with each other).
void histogram(std::string& out, std::string_view name, std::string_view labels, const metrics::HistogramCounts& h) {
    std::uint64_t total = 0;
    auto line = [&](std::string_view suffix, std::string_view le) {
        out += name;
        out += suffix;
        if (!labels.empty() || !le.empty()) {
            out += '{';
            out += labels;
            if (!le.empty()) {
                if (!labels.empty()) out += ',';
                append_label(out, "le", le);
            }
            out += '}';
        }
        out += ' ';
    };
    for (std::size_t i = 0; i < h.buckets.size(); ++i) {
        total += h.buckets[i];
        line("_bucket", i < metrics::bounds.size() ? metrics::bounds[i].seconds : "+Inf");
        append_number(out, total);
        out += '\n';
    }
    line("_sum", {});
    append_number(out, static_cast<double>(h.nanoseconds) / 1e9);
    out += '\n';
    line("_count", {});
    append_number(out, total);
    out += '\n';
}

bool asked_for(const metrics::RouteCounts& counts) {
    for (auto bucket : counts.duration.buckets)
        if (bucket != 0) return true;
    return false;
}

}  // namespace

std::string metrics_text() {
    auto routes = api::routes();
    auto path_of = [&](std::size_t slot) -> std::string_view {
        return slot < routes.size() ? routes[slot].path : std::string_view("unmatched");
    };
    // Each route summed over its copies once, for both families below.
    std::vector<std::pair<std::size_t, metrics::RouteCounts>> counted;
    for (std::size_t slot = 0; slot < routes.size() && slot < metrics::route_capacity; ++slot)
        counted.emplace_back(slot, metrics::route_counts(slot));
    counted.emplace_back(metrics::unmatched_route, metrics::route_counts(metrics::unmatched_route));

    std::string out;
    out.reserve(16384);

    family(out, "tessaro_http_requests_total", "counter",
           "Requests answered through the route table, by route (\"unmatched\": no route has the path), method "
           "and status code.");
    for (const auto& [slot, counts] : counted) {
        for (std::size_t m = 0; m < metrics::method_names.size(); ++m) {
            for (std::size_t s = 0; s < metrics::status_slots; ++s) {
                auto count = counts.answers[m][s];
                if (count == 0) continue;
                out += "tessaro_http_requests_total{";
                append_label(out, "route", path_of(slot));
                out += ',';
                append_label(out, "method", metrics::method_names[m]);
                out += ',';
                append_label(out, "code",
                             s < metrics::statuses.size() ? std::to_string(metrics::statuses[s]) : "other");
                out += "} ";
                append_number(out, count);
                out += '\n';
            }
        }
    }

    family(out, "tessaro_http_request_duration_seconds", "histogram",
           "Time from a request's arrival at the route table to its answer, by route.");
    for (const auto& [slot, counts] : counted) {
        if (!asked_for(counts)) continue;
        std::string labels;
        append_label(labels, "route", path_of(slot));
        histogram(out, "tessaro_http_request_duration_seconds", labels, counts.duration);
    }

    family(out, "tessaro_sql_statements_total", "counter",
           "SQL statements run on the business database (including those that failed).");
    out += "tessaro_sql_statements_total ";
    append_number(out, metrics::statements());
    out += '\n';
    family(out, "tessaro_sql_statement_failures_total", "counter",
           "SQL statements that failed (connection, execution or reading the result).");
    out += "tessaro_sql_statement_failures_total ";
    append_number(out, metrics::failed_statements());
    out += '\n';
    family(out, "tessaro_sql_statement_duration_seconds", "histogram",
           "Time a statement took on its open connection, from execution to the last row read.");
    histogram(out, "tessaro_sql_statement_duration_seconds", {}, metrics::statement_durations());

    family(out, "tessaro_sql_connections_opened_total", "counter",
           "Connections made to the business database (one per statement or session unless kept ones are used).");
    out += "tessaro_sql_connections_opened_total ";
    append_number(out, metrics::db_connections_opened());
    out += '\n';
    family(out, "tessaro_sql_connections_reused_total", "counter",
           "Statements and sessions that ran on a kept connection instead of a new one (db_keep_connections).");
    out += "tessaro_sql_connections_reused_total ";
    append_number(out, metrics::db_connections_reused());
    out += '\n';
    family(out, "tessaro_sql_connections_discarded_total", "counter",
           "Kept connections closed without being used again, by reason: idle longer than db_keep_seconds, found "
           "dead before use, or given up for a changed configuration.");
    for (std::size_t r = 0; r < metrics::discard_names.size(); ++r) {
        out += "tessaro_sql_connections_discarded_total{";
        append_label(out, "reason", metrics::discard_names[r]);
        out += "} ";
        append_number(out, metrics::db_connections_discarded(static_cast<metrics::Discard>(r)));
        out += '\n';
    }
    family(out, "tessaro_sql_connections_kept", "gauge", "Idle connections to the business database kept now.");
    out += "tessaro_sql_connections_kept ";
    append_number(out, metrics::db_connections_kept());
    out += '\n';

    family(out, "tessaro_open_connections", "gauge", "Client connections open now, by protocol.");
    for (std::size_t p = 0; p < metrics::protocol_names.size(); ++p) {
        out += "tessaro_open_connections{";
        append_label(out, "protocol", metrics::protocol_names[p]);
        out += "} ";
        append_number(out, metrics::open_connections(static_cast<metrics::Protocol>(p)));
        out += '\n';
    }

    family(out, "tessaro_memory_bytes", "gauge", "Heap bytes in use, as the memory limit counts them.");
    out += "tessaro_memory_bytes ";
    append_number(out, static_cast<std::uint64_t>(memory::allocated()));
    out += '\n';
    family(out, "tessaro_memory_limit_bytes", "gauge", "The memory limit: allocations beyond it are refused.");
    out += "tessaro_memory_limit_bytes ";
    append_number(out, static_cast<std::uint64_t>(memory::limit));
    out += '\n';

    family(out, "process_start_time_seconds", "gauge", "Start time of the process since the Unix epoch in seconds.");
    out += "process_start_time_seconds ";
    append_number(out, metrics::start_time());
    out += '\n';
    return out;
}

}  // namespace tessaro::admin
