// The admin's /metrics: the service's counters in the Prometheus text format (version 0.0.4).
#pragma once
#include <string>

namespace tessaro::admin {

// Every family with its HELP and TYPE lines. Requests and request durations appear for the
// routes (and method and status) that have been asked for; the rest always.
std::string metrics_text();

}  // namespace tessaro::admin
