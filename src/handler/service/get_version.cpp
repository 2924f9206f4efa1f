/*
 * Returns a view of the constant `version`, fixed at compile time.
 */
#include "handler/service/get_version.hpp"

namespace tessaro::handler {

Result<std::string_view> get_version() { return version; }

}  // namespace tessaro::handler
