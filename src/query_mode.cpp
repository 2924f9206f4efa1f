#include "query_mode.hpp"

#include "log.hpp"

namespace tessaro {

int run_query_mode(const std::string&, const std::string&) {
    log::get("tessaro")->error("Query mode is not available in this build");
    return 0;
}

}  // namespace tessaro
