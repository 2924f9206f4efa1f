#include "handler/aids/write_in_transaction.hpp"

#include <utility>

#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<void> write_in_transaction(sql::Session& session, std::span<const sql::Statement> writes) {
    RETURN_IF_ERROR(sql::begin(session));
    for (const auto& statement : writes)
        if (auto written = session.execute(statement); !written) return std::unexpected(std::move(written.error()));
    return sql::commit(session);
}

std::string number_or_null(const std::optional<std::uint32_t>& value) {
    return value ? std::to_string(*value) : std::string("NULL");
}

}  // namespace tessaro::handler
