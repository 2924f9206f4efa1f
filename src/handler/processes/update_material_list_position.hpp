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
TESSARO_RECORD_DOC(
    UpdateMaterialListPositionRequest,
    "A material list entry and the members to change; absent members leave their columns as they are. A booked "
    "entry keeps its article, branch and quantity.",
    (id, "The entry: `AuftragPosWW.Id`."), (order_nr, "The order: `AuftragPosWW.AuftragNr`."),
    (int_article_nr, "The article: `AuftragPosWW.IntArtikelNr`."),
    (amount, "Quantity in pieces: `AuftragPosWW.Menge`."),
    (purchasing_price_net, "Net purchase price in euros (single precision): `AuftragPosWW.EkNetto`."),
    (branch_nr, "Branch: `AuftragPosWW.FilialeNr`."), (remark, "Remark: `AuftragPosWW.Bemerkung`."))

// POST /update_material_list_position: changes the members present of one entry. A booked entry
// keeps its article, branch and quantity ("Der Artikel ist bereits gebucht"); its other members
// stay changeable. A request with nothing to change answers true without a statement.
[[nodiscard]] Result<bool> update_material_list_position(const UpdateMaterialListPositionRequest& request);

}  // namespace tessaro::handler
