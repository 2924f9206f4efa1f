#pragma once
#include "error.hpp"
#include "handler/aids/safety_check_records.hpp"

namespace tessaro::handler {

// POST /insert_stk: adds a check type to an aid's plan, without looking anything up first.
[[nodiscard]] Result<bool> insert_stk(const InsertStkRequest& request);

}  // namespace tessaro::handler
