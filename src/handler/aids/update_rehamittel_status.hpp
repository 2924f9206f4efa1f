#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// An aid handed out against a sales order (order_number given) or taken into store (no order_number).
struct UpdateStatusRequest {
    std::uint32_t reha_nr;
    std::optional<std::uint32_t> kt_nr;
    std::uint32_t employee_number;
    std::optional<std::string> inventory_number;
    std::optional<std::uint32_t> storage_place_number;
    std::optional<std::uint32_t> order_number;
    std::optional<std::uint32_t> customer_number;
};
TESSARO_RECORD_DOC(
    UpdateStatusRequest,
    "An aid handed out against a sales order (`order_number` given) or taken into store (no `order_number`).",
    (reha_nr, "The aid: `Rehamittel.REHANR`."), (kt_nr, "Payer written to the movement: `REHABEWEGUNGEN.KTNR_V`."),
    (employee_number, "Employee written to the movement: `REHABEWEGUNGEN.mitarbeiternr`."),
    (inventory_number, "Inventory number written to the movement: `REHABEWEGUNGEN.inventarnr`."),
    (storage_place_number, "Storage place the aid enters (`Lagerort.LagerortNr`); required for a storage entry."),
    (order_number, "Order the aid is handed out against (`auftrag.AuftragNr`); its presence selects the hand-out."),
    (customer_number, "Customer who now holds the aid, written to `Rehamittel.KUNDENNR`; absent clears it."))

// POST /update_rehamittel_status. Hand-out: status 5, the customer, a movement of kind 2 and the
// aid's numbers on the order's receipt-position record; the aid and its order position are read
// first (500 "Rehamittel nicht gefunden" / "Auftragsposition wurde nicht gefunden", nothing written).
// Storage entry: status 2, the customer (or none), a movement of kind 15 into the storage place,
// which must be given (400). The writes go in one transaction. Answers null.
[[nodiscard]] Result<std::nullptr_t> update_rehamittel_status(const UpdateStatusRequest& request);

}  // namespace tessaro::handler
