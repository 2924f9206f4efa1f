// The logger of the database access (target "tessaro::sql").
#pragma once
#include <memory>

#include <spdlog/logger.h>

namespace tessaro::sql {

// The registered logger "tessaro::sql", or one on the default logger's sinks until it is registered.
std::shared_ptr<spdlog::logger> log();

}  // namespace tessaro::sql
