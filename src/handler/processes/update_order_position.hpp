#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdateOrderPositionUpdate {
    std::uint32_t order_position;
    std::uint32_t int_article_nr;
    std::string parameter;
    std::string parameter_text;
};
TESSARO_RECORD(UpdateOrderPositionUpdate, (order_position, int_article_nr, parameter, parameter_text))

struct UpdateOrderPositionRequest {
    std::uint32_t order_nr;
    std::vector<UpdateOrderPositionUpdate> updates;
};
TESSARO_RECORD(UpdateOrderPositionRequest, (order_nr, updates))

// POST /update_order_position: rewrites the printed text of positions from the two description
// lines of an article and a label with its value. Every article is looked up before the first
// write: an unknown one answers 500 "Artikel nicht gefunden" and changes nothing.
[[nodiscard]] Result<bool> update_order_position(const UpdateOrderPositionRequest& request);

}  // namespace tessaro::handler
