#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// An aid relocated from one storage place to another.
struct InsertRmMovementRequest {
    std::uint32_t reha_nr;
    std::uint32_t employee_number;
    std::optional<std::string> inventory_number;
    std::optional<std::uint32_t> storage_place_number_from;
    std::optional<std::uint32_t> storage_place_number_to;
};
TESSARO_RECORD_DOC(
    InsertRmMovementRequest,
    "An aid relocated from one storage place to another, journalled as movement of kind 19 in `REHABEWEGUNGEN`.",
    (reha_nr, "The aid: `REHABEWEGUNGEN.rehanr`."), (employee_number, "Employee: `REHABEWEGUNGEN.mitarbeiternr`."),
    (inventory_number, "Inventory number: `REHABEWEGUNGEN.inventarnr`."),
    (storage_place_number_from, "Storage place left: `REHABEWEGUNGEN.lagerortnr_von`; required in fact (400 without)."),
    (storage_place_number_to,
     "Storage place entered: `REHABEWEGUNGEN.lagerortnr_nach`; required in fact (400 "
     "without)."))

// POST /insert_rm_movement: journals the relocation (movement of kind 19); both storage places are
// needed (400 otherwise, nothing written). The aid's own record is not changed. Answers null.
[[nodiscard]] Result<std::nullptr_t> insert_rm_movement(const InsertRmMovementRequest& request);

}  // namespace tessaro::handler
