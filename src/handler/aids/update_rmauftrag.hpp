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
TESSARO_RECORD_DOC(
    UpdateRmAuftragRequest, "The aid (and optionally the supply case) to bind to every position of an order.",
    (fall_v_nr, "Supply case written to `Auftragsposition.FallVNr` of every position; absent leaves it."),
    (reha_nr, "The aid written to `Auftragsposition.RehaNr` of every position (`Rehamittel.REHANR`)."),
    (fall_v_type_nr, "Case type written to `Auftragsposition.FallVArtNr`; absent leaves it (rental positions get 4)."),
    (order_nr, "The order: `auftrag.AuftragNr`."),
    (himi_nr,
     "Aid-catalogue number written to `Auftragsposition.himi_nr` of the service positions (performance "
     "indicator 0, 2, 3, 8 or 9); absent writes none."))

// POST /update_rmauftrag: binds the aid to all positions of the order (and the aid-catalogue
// number to its service positions), marks its rental positions and recomputes the ten sums of the
// order header. One transaction under the order's sums lock: a failure changes nothing.
[[nodiscard]] Result<std::nullptr_t> update_rmauftrag(const UpdateRmAuftragRequest& request);

}  // namespace tessaro::handler
