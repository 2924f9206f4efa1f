#pragma once
#include <cstddef>
#include <cstdint>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// An aid moved to another storage place.
struct UpdateRehamittelRequest {
    std::uint32_t reha_nr;
    std::uint32_t storage_place_number;
};
TESSARO_RECORD_DOC_AS(UpdateRehamittelRequest, "UpdateRequest", "An aid moved to another storage place; both required.",
                      (reha_nr, "The aid: `Rehamittel.REHANR`."),
                      (storage_place_number,
                       "The storage place (`Lagerort.LagerortNr`), written to `Rehamittel.lagerortnr`; it "
                       "must exist."))

// POST /update_rehamittel: sets the aid's storage place, which must exist (400 "Ungültige Lagerort
// Nummer"). An aid number that matches no aid changes nothing and is still a success. Answers null.
[[nodiscard]] Result<std::nullptr_t> update_rehamittel(const UpdateRehamittelRequest& request);

}  // namespace tessaro::handler
