#pragma once
#include <cstdint>
#include <optional>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The entry to resolve and the payer group (KTGruppeNr) to resolve it for.
struct ProcessControlFromSequenceRequest {
    std::uint32_t sequence_control_number;
    std::uint32_t kt_nr;
};
TESSARO_RECORD_DOC_AS(ProcessControlFromSequenceRequest, "SequenceControlRequest",
                      "The sequence-control entry to resolve and the payer group to resolve it for; both required.",
                      (sequence_control_number,
                       "The entry: `AblaufSteuer.AblaufSteuerNr` (shop-sales entries and entries whose "
                       "`Ladenverkauf` is NULL are not found)."),
                      (kt_nr, "The payer group: `ProzessSteuerPos_KTG.KTGruppeNr` (a `KtGruppe.KTGruppeNr`)."))

// POST /get_process_control_from_sequence: the entry's own process-control number, else the one
// its process control gives the payer group (null when it gives none). Shop-sale entries and
// entries whose shop-sale flag is not set are not resolved.
[[nodiscard]] Result<std::optional<std::uint32_t>> get_process_control_from_sequence(
    const ProcessControlFromSequenceRequest& request);

}  // namespace tessaro::handler
