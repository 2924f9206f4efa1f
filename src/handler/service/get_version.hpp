#pragma once
#include <string_view>

#include "error.hpp"

namespace tessaro::handler {

inline constexpr std::string_view version = TESSARO_VERSION;

// GET /version: the service's version text.
[[nodiscard]] Result<std::string_view> get_version();

}  // namespace tessaro::handler
