#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The aid of a supply case taken back for an order.
struct RmReturnRequest {
    std::uint32_t fall_v_nr;
    std::optional<std::uint32_t> kt_nr;
    std::uint32_t employee_number;
    std::optional<std::string> inventory_number;
    std::uint32_t order_nr;
};
TESSARO_RECORD_DOC(
    RmReturnRequest,
    "The aid of a supply case taken back for an order, journalled as movement of kind 4 in `REHABEWEGUNGEN`.",
    (fall_v_nr, "The supply case whose aid comes back: `Fallversorgung.FallVNr`."),
    (kt_nr, "Payer written to the movement: `REHABEWEGUNGEN.KTNR_V`."),
    (employee_number, "Employee: `REHABEWEGUNGEN.mitarbeiternr`."),
    (inventory_number, "Inventory number: `REHABEWEGUNGEN.inventarnr`."),
    (order_nr, "Order the return belongs to: `REHABEWEGUNGEN.BelegNr`."))

// POST /return_rm: marks the case's aid returned (status 6) and journals the return (movement of
// kind 4), both in one transaction; a case without aid answers 400 "Kein Rehamittel am Fall
// gefunden". The case itself is not changed. Answers null.
[[nodiscard]] Result<std::nullptr_t> return_rm(const RmReturnRequest& request);

}  // namespace tessaro::handler
