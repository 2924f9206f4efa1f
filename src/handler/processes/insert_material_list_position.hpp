#pragma once
#include <cstdint>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct InsertMaterialListPositionRequest {
    std::uint32_t order_nr;
    std::uint32_t int_article_nr;
    std::uint32_t amount;
    float purchasing_price_net;
    std::uint32_t branch_nr;
    std::string remark;
};
TESSARO_RECORD(InsertMaterialListPositionRequest,
               (order_nr, int_article_nr, amount, purchasing_price_net, branch_nr, remark))

// POST /insert_material_list_position: appends an unbooked entry to the order's material list
// with the order's next running number and records that number on the order.
[[nodiscard]] Result<bool> insert_material_list_position(const InsertMaterialListPositionRequest& request);

}  // namespace tessaro::handler
