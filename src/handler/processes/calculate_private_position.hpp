#pragma once
#include <cstdint>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdatePosition {
    std::uint32_t position;
    float private_price;
};
TESSARO_RECORD(UpdatePosition, (position, private_price))

struct CalculatePrivatePositionRequest {
    std::uint32_t order_nr;
    std::vector<UpdatePosition> updates;
};
TESSARO_RECORD(CalculatePrivatePositionRequest, (order_nr, updates))

// POST /calculate_private_position: turns positions into private positions (the price only in
// the four private-payment columns, every other price 0) and rewrites the order's ten totals from
// all its positions, rounded to cents, with two decimals. A price beyond single precision answers
// 400 before any statement; the rest runs in one transaction under the order's sums lock.
[[nodiscard]] Result<bool> calculate_private_position(const CalculatePrivatePositionRequest& request);

}  // namespace tessaro::handler
