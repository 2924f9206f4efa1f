// The writes of an aid route, sent together: BEGIN TRANSACTION, the statements in order, COMMIT,
// all on one session. A failing statement ends the sequence (no COMMIT, no ROLLBACK); the database
// discards the open transaction when the session closes, so nothing of the request stays written.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

[[nodiscard]] Result<void> write_in_transaction(sql::Session& session, std::span<const sql::Statement> writes);

// A number for statement text: decimal, or the keyword NULL when absent.
std::string number_or_null(const std::optional<std::uint32_t>& value);

}  // namespace tessaro::handler
