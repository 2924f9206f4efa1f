#include "sql/log.hpp"

#include <spdlog/spdlog.h>

namespace tessaro::sql {

std::shared_ptr<spdlog::logger> log() {
    constexpr const char* target = "tessaro::sql";
    if (auto registered = spdlog::get(target)) return registered;
    // Not registered, so that the service's logging set-up can still register its own.
    static const auto fallback = std::make_shared<spdlog::logger>(target, spdlog::default_logger()->sinks().begin(),
                                                                  spdlog::default_logger()->sinks().end());
    return fallback;
}

}  // namespace tessaro::sql
