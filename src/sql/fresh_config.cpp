// The entry points that read config.json afresh for their connection.
#include "sql/log.hpp"
#include "sql/sql.hpp"

namespace tessaro::sql {

Result<Rows> run(const Statement& statement) {
    auto config = load_config();
    if (!config) {
        log()->error("{}", config.error().text);
        return std::unexpected(std::move(config.error()));
    }
    return run(*config, statement);
}

Result<Session> Session::open() {
    auto config = load_config();
    if (!config) {
        log()->error("{}", config.error().text);
        return std::unexpected(std::move(config.error()));
    }
    return open(*config);
}

}  // namespace tessaro::sql
