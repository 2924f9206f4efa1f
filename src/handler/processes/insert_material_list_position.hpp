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
TESSARO_RECORD_DOC(
    InsertMaterialListPositionRequest,
    "A new entry of an order's material list (`AuftragPosWW`: the articles taken from stock to carry the order "
    "out); all members required.",
    (order_nr, "The order: `AuftragPosWW.AuftragNr`."),
    (int_article_nr, "The article: `AuftragPosWW.IntArtikelNr` (an `Artikel.IntArtikelNr`)."),
    (amount, "Quantity in pieces: `AuftragPosWW.Menge`."),
    (purchasing_price_net, "Net purchase price in euros (single precision): `AuftragPosWW.EkNetto`."),
    (branch_nr, "Branch whose stock the entry is booked against: `AuftragPosWW.FilialeNr`."),
    (remark, "Remark: `AuftragPosWW.Bemerkung`."))

// POST /insert_material_list_position: appends an unbooked entry to the order's material list
// with the order's next running number and records that number on the order.
[[nodiscard]] Result<bool> insert_material_list_position(const InsertMaterialListPositionRequest& request);

}  // namespace tessaro::handler
