#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The article positions of a sales order taken over into a supply case.
struct InsertFallpositionRequest {
    std::uint32_t fall_v_nr;
    std::uint32_t receipt_number;
    std::uint32_t customer_number;
    std::uint32_t reha_nr;
    std::uint32_t kt_nr;
    std::uint32_t employee_number;
    std::optional<std::uint32_t> int_article_nr;  // accepted, not used
    std::optional<float> price;                   // accepted, not used
    std::uint32_t fall_v_type_nr;                 // case type of the first new position; later ones get 4
    std::string date;
    std::uint32_t kt_type;
    std::uint32_t branch_number;
};
TESSARO_RECORD_DOC(
    InsertFallpositionRequest,
    "The article positions of a sales order taken over into a supply case: one case position "
    "(`FallVersorgungsPosition`) per order position with an article.",
    (fall_v_nr, "The supply case: `FallVersorgungsPosition.FallVNr`."),
    (receipt_number, "The order whose positions are taken over (`Auftragsposition.AuftragNr`), written to `BelegNr`."),
    (customer_number, "The customer: `FallVersorgungsPosition.KundenNr`."),
    (reha_nr, "The aid: `FallVersorgungsPosition.RehaNr`."), (kt_nr, "The payer: `FallVersorgungsPosition.KtNr`."),
    (employee_number, "Employee who enters the positions: `FallVersorgungsPosition.MitarbeiterNr`."),
    (int_article_nr, "Accepted and not used (each position takes the article of its order position)."),
    (price, "Accepted and not used (each position takes the net price of its order position)."),
    (fall_v_type_nr, "Case type of the first new position (`FallVersorgungsPosition.FallVArtNr`); later ones get 4."),
    (date, "Date of the positions: `FallVersorgungsPosition.datum`, text `YYYY-MM-DD`."),
    (kt_type, "Payer type: `FallVersorgungsPosition.kttyp`."),
    (branch_number, "Branch: `FallVersorgungsPosition.FilialeNr`."))

// POST /insert_fallposition: one case position per article position of the order (in position
// order), numbered on from the case's highest position, all in one transaction under the lock of
// FallVersorgungsPosition. An order without article positions writes nothing. Answers null.
[[nodiscard]] Result<std::nullptr_t> insert_fallposition(const InsertFallpositionRequest& request);

}  // namespace tessaro::handler
