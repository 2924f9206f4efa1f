#pragma once
#include "error.hpp"
#include "handler/aids/safety_check_records.hpp"

namespace tessaro::handler {

// POST /insert_stk_history: records a performed check under the aid's next running number,
// drawn under an exclusive lock of RehaSTKHistorie (first entry of an aid: 1).
[[nodiscard]] Result<bool> insert_stk_history(const InsertStkHistoryRequest& request);

}  // namespace tessaro::handler
