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
TESSARO_RECORD_DOC(
    UpdatePosition, "One order position turned into a private position.",
    (position, "The position: `AuftragsPosition.AUPosition`."),
    (private_price,
     "The price the customer pays himself, in euros (single precision), written to "
     "`WirtZuzahlung`, `EWirtZuzahlung`, `WirtZuzahlungVorb` and `EWirtZuzahlungVorb`; every other price of the "
     "position becomes 0."))

struct CalculatePrivatePositionRequest {
    std::uint32_t order_nr;
    std::vector<UpdatePosition> updates;
};
TESSARO_RECORD_DOC(CalculatePrivatePositionRequest,
                   "Private positions of one order; the order's ten totals are then recomputed from all its positions.",
                   (order_nr, "The order: `auftrag.AuftragNr`."),
                   (updates, "The positions, applied in this order (an empty list only recomputes the totals)."))

// POST /calculate_private_position: turns positions into private positions (the price only in
// the four private-payment columns, every other price 0) and rewrites the order's ten totals from
// all its positions, rounded to cents, with two decimals. A price beyond single precision answers
// 400 before any statement; the rest runs in one transaction under the order's sums lock.
[[nodiscard]] Result<bool> calculate_private_position(const CalculatePrivatePositionRequest& request);

}  // namespace tessaro::handler
