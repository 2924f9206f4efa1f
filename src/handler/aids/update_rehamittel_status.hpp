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
TESSARO_RECORD(UpdateStatusRequest,
               (reha_nr, kt_nr, employee_number, inventory_number, storage_place_number, order_number, customer_number))

// POST /update_rehamittel_status. Hand-out: status 5, the customer, a movement of kind 2 and the
// aid's numbers on the order's receipt-position record; the aid and its order position are read
// first (500 "Rehamittel nicht gefunden" / "Auftragsposition wurde nicht gefunden", nothing written).
// Storage entry: status 2, the customer (or none), a movement of kind 15 into the storage place,
// which must be given (400). The writes go in one transaction. Answers null.
[[nodiscard]] Result<std::nullptr_t> update_rehamittel_status(const UpdateStatusRequest& request);

}  // namespace tessaro::handler
