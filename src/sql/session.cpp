// A connection held over several statements.
#include "sql/connection.hpp"
#include "sql/kept_connections.hpp"

namespace tessaro::sql {

Session::Session(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        release(std::move(connection_));
        connection_ = std::move(other.connection_);
    }
    return *this;
}
Session::~Session() { release(std::move(connection_)); }

Result<Session> Session::open() {
    auto config = load_config();
    if (!config) {
        logger()->error("{}", config.error().text);
        return std::unexpected(std::move(config.error()));
    }
    return open(*config);
}

Result<Session> Session::open(const ApiConfig& config) {
    auto connection = acquire(config, Reuse::allowed);
    if (!connection) return std::unexpected(std::move(connection.error()));
    return Session(std::move(*connection));
}

Result<Rows> Session::execute(const Statement& statement) {
    if (!connection_) return fail("Session is closed");
    return sql::execute(*connection_, statement);
}

}  // namespace tessaro::sql
