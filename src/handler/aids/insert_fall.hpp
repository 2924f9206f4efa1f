#pragma once
#include <cstdint>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// A new supply case: a customer supplied with an aid on behalf of a payer for a period.
struct InsertFallRequest {
    std::uint32_t customer_number;
    std::uint32_t reha_nr;
    std::uint32_t kt_nr;
    std::string start;
    std::string end;
    std::uint32_t kt_type;
};
TESSARO_RECORD_DOC(
    InsertFallRequest,
    "A new supply case (Fallversorgung): a customer supplied with an aid on behalf of a payer for a period; all "
    "members required.",
    (customer_number, "The customer: `Fallversorgung.KundenNr`."),
    (reha_nr, "The aid: `Fallversorgung.RehaNr` (a `Rehamittel.REHANR`)."),
    (kt_nr, "The payer: `Fallversorgung.KTNr`."),
    (start, "First day of the case: `Fallversorgung.Beginn`, text `YYYY-MM-DD`."),
    (end, "Last day of the case: `Fallversorgung.Ende`, text `YYYY-MM-DD`."),
    (kt_type, "Payer type: `Fallversorgung.kttyp`."))

// POST /insert_fall: numbers the case with the next case number under the lock of Fallversorgung
// (1 in an empty table) and answers that number.
[[nodiscard]] Result<std::uint32_t> insert_fall(const InsertFallRequest& request);

}  // namespace tessaro::handler
