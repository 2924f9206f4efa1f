#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The entry and the members to change; absent members leave their columns as they are.
struct UpdateMaterialListPositionRequest {
    std::uint32_t id;
    std::optional<std::uint32_t> order_nr;
    std::optional<std::uint32_t> int_article_nr;
    std::optional<std::uint32_t> amount;
    std::optional<float> purchasing_price_net;
    std::optional<std::uint32_t> branch_nr;
    std::optional<std::string> remark;
};
TESSARO_RECORD(UpdateMaterialListPositionRequest,
               (id, order_nr, int_article_nr, amount, purchasing_price_net, branch_nr, remark))

// POST /update_material_list_position: changes the members present of one entry. A booked entry
// keeps its article, branch and quantity ("Der Artikel ist bereits gebucht"); its other members
// stay changeable. A request with nothing to change answers true without a statement.
[[nodiscard]] Result<bool> update_material_list_position(const UpdateMaterialListPositionRequest& request);

}  // namespace tessaro::handler
