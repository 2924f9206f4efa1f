/*
 * Carries the input of the handler: one order number for the whole list and, per entry, a position
 * with its new place. An entry states the wanted result, so a position whose place is to stay must
 * be left out of the list.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdatePlaceOfApplicationEntry {
    std::uint32_t order_position;
    std::optional<std::string> identifier;  // absent or null clears the place
};
TESSARO_RECORD_DOC(UpdatePlaceOfApplicationEntry, "The place of application of one order position.",
                   (order_position, "The position: `AuftragsPosition.AUPosition`."),
                   (identifier,
                    "Place of application (for example `links`): `AuftragsPosition.AnwendungsOrt`; absent or null "
                    "clears it."))

struct UpdatePlaceOfApplicationRequest {
    std::uint32_t order_nr;
    // An empty list is accepted and commits without an UPDATE. For a position listed twice the
    // later entry wins: `links`, then `rechts`, leaves `rechts`.
    std::vector<UpdatePlaceOfApplicationEntry> updates;
};
TESSARO_RECORD_DOC(UpdatePlaceOfApplicationRequest, "Places of application for positions of one order.",
                   (order_nr, "The order: `AuftragsPosition.AuftragNr`."),
                   (updates, "The positions, applied in this order."))

// POST /update_place_of_application: sets (or clears) the place of application of positions, all
// in one transaction.
[[nodiscard]] Result<bool> update_place_of_application(const UpdatePlaceOfApplicationRequest& request);

}  // namespace tessaro::handler
