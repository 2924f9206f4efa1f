#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The aid (and optionally the supply case) to bind to every position of an order.
struct UpdateRmAuftragRequest {
    std::optional<std::uint32_t> fall_v_nr;
    std::uint32_t reha_nr;
    std::optional<std::uint32_t> fall_v_type_nr;
    std::uint32_t order_nr;
    std::optional<std::string> himi_nr;
};
TESSARO_RECORD(UpdateRmAuftragRequest, (fall_v_nr, reha_nr, fall_v_type_nr, order_nr, himi_nr))

// POST /update_rmauftrag: binds the aid to all positions of the order (and the aid-catalogue
// number to its service positions), marks its rental positions and recomputes the ten sums of the
// order header. One transaction under the order's sums lock: a failure changes nothing.
[[nodiscard]] Result<std::nullptr_t> update_rmauftrag(const UpdateRmAuftragRequest& request);

}  // namespace tessaro::handler
