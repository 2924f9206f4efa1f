// Records of the safety-check routes: an aid's check plan and its history.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace tessaro::handler {

struct GetStkRequest {
    std::uint32_t reha_nr;
};
TESSARO_RECORD_DOC(GetStkRequest, "The aid whose safety-check plan is read.", (reha_nr, "The aid: `RehaSTK.RehaNr`."))

// One check plan entry of an aid.
struct GetStkResult {
    std::uint32_t reha_nr;     // 0 when NULL
    std::uint32_t stk_art_nr;  // 0 when NULL
    std::optional<std::uint32_t> stk_execute;
    std::optional<std::uint32_t> stk_days;
    std::optional<std::string> proposal_at;
};
TESSARO_RECORD_DOC(GetStkResult,
                   "One entry of an aid's safety-check plan (`RehaSTK`: sicherheitstechnische Kontrolle).",
                   (reha_nr, "The aid: `RehaSTK.RehaNr` (0 when NULL)."),
                   (stk_art_nr, "Check type: `RehaSTK.STKArtNr` (0 when NULL)."),
                   (stk_execute, "Whether the check is to be carried out, 1 yes, 0 no: `RehaSTK.STKDurchfuehren`."),
                   (stk_days, "Interval of the check in days: `RehaSTK.STKTage`."),
                   (proposal_at, "Proposed date of the next check: `RehaSTK.Vorschlag`, text `YYYY-MM-DD`."))

struct InsertStkRequest {
    std::uint32_t reha_nr;
    std::uint32_t stk_type_nr;
    std::optional<std::uint32_t> stk_execute;
    std::optional<std::uint32_t> stk_days;
    std::optional<std::string> proposal_at;
};
TESSARO_RECORD_DOC(
    InsertStkRequest,
    "A check type added to an aid's safety-check plan (`RehaSTK`); absent optional members are stored as NULL.",
    (reha_nr, "The aid: `RehaSTK.RehaNr`."), (stk_type_nr, "Check type: `RehaSTK.STKArtNr`."),
    (stk_execute, "Whether the check is to be carried out, 1 yes, 0 no: `RehaSTK.STKDurchfuehren`."),
    (stk_days, "Interval in days: `RehaSTK.STKTage`."),
    (proposal_at, "Proposed date of the next check: `RehaSTK.Vorschlag`, text `YYYY-MM-DD`."))

struct InsertStkHistoryRequest {
    std::uint32_t reha_nr;
    std::uint32_t stk_type_nr;
    std::optional<std::uint32_t> employee_nr;
    std::optional<std::string> proposal_at;
    std::optional<std::string> execution_at;
};
TESSARO_RECORD_DOC(
    InsertStkHistoryRequest,
    "A safety check carried out, recorded in `RehaSTKHistorie` under the aid's next running number; absent "
    "optional members are stored as NULL.",
    (reha_nr, "The aid: `RehaSTKHistorie.RehaNr`."), (stk_type_nr, "Check type: `RehaSTKHistorie.STKArtNr`."),
    (employee_nr, "Employee who carried it out: `RehaSTKHistorie.MitarbeiterNr`."),
    (proposal_at, "Date that was proposed: `RehaSTKHistorie.Vorschlag`, text `YYYY-MM-DD`."),
    (execution_at, "Date it was carried out: `RehaSTKHistorie.Durchfuehrung`, text `YYYY-MM-DD`."))

}  // namespace tessaro::handler
