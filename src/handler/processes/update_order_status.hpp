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
TESSARO_RECORD(UpdateOrderStatusRequest,
               (order_nr, date, employee_nr, text, set_order_status_nr, delete_order_status_nr))

// POST /update_order_status: the marks (AuftragStatusZuordnung), one protocol row per removal and
// per setting (AuftragStatusProtokoll) and, for a setting, the order's current status (auftrag),
// all in one transaction. A setting takes the next transaction number of the order; the protocol
// records the status the order came from (the target of its latest setting).
[[nodiscard]] Result<bool> update_order_status(const UpdateOrderStatusRequest& request);

}  // namespace tessaro::handler
