#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// Removes one status mark of an order, sets one, or both (removal first). The date and the
// remark go to the protocol as the client wrote them.
struct UpdateOrderStatusRequest {
    std::uint32_t order_nr;
    std::string date;
    std::uint32_t employee_nr;
    std::string text;
    std::optional<std::uint32_t> set_order_status_nr;
    std::optional<std::uint32_t> delete_order_status_nr;
};
TESSARO_RECORD_DOC(
    UpdateOrderStatusRequest,
    "Removes one status mark of an order, sets one, or both (removal first); neither given changes nothing. Date "
    "and remark go to the protocol `AuftragStatusProtokoll` as written.",
    (order_nr, "Auftragnummer", "The order: `auftrag.AuftragNr`."),
    (date, "Datum", "Date of the protocol rows: `AuftragStatusProtokoll.datum`, text `YYYY-MM-DD` (or with a time)."),
    (employee_nr, "Mitarbeiternummer", "Employee of the protocol rows: `AuftragStatusProtokoll.mitarbeiternr`."),
    (text, "Bemerkung", "Remark of the protocol rows: `AuftragStatusProtokoll.bemerkung`."),
    (set_order_status_nr, "Auftragstatusnummer zum Setzen",
     "Status to set "
     "(`AuftragStatusZuordnung.AuftragStatusNr`); it becomes the order's current status "
     "`auftrag.AuftragStatusNr`."),
    (delete_order_status_nr, "Auftragstatusnummer zum Löschen", "Status mark to remove from `AuftragStatusZuordnung`."))

// POST /update_order_status: the marks (AuftragStatusZuordnung), one protocol row per removal and
// per setting (AuftragStatusProtokoll) and, for a setting, the order's current status (auftrag),
// all in one transaction. A setting takes the next transaction number of the order; the protocol
// records the status the order came from (the target of its latest setting).
[[nodiscard]] Result<bool> update_order_status(const UpdateOrderStatusRequest& request);

}  // namespace tessaro::handler
