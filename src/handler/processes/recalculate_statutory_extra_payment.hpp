#pragma once
#include <cstdint>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct RecalculateStatutoryExtraPaymentRequest {
    std::uint32_t order_nr;
};
TESSARO_RECORD_DOC(RecalculateStatutoryExtraPaymentRequest, "The order whose statutory co-payment is recomputed.",
                   (order_nr, "The order: `auftrag.AuftragNr`."))

// POST /recalculate_statutory_extra_payment: computes the order's statutory co-payment, books it
// on the first position, re-prices every position after co-payment and rewrites the eight order
// totals; in one transaction under the order's sums lock.
[[nodiscard]] Result<bool> recalculate_statutory_extra_payment(const RecalculateStatutoryExtraPaymentRequest& request);

}  // namespace tessaro::handler
