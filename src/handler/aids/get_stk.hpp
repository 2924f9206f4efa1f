#pragma once
#include <vector>

#include "error.hpp"
#include "handler/aids/safety_check_records.hpp"

namespace tessaro::handler {

// POST /get_stk: the check plan of an aid, in the order the database returns it; possibly empty.
[[nodiscard]] Result<std::vector<GetStkResult>> get_stk(const GetStkRequest& request);

}  // namespace tessaro::handler
