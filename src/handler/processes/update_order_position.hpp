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
TESSARO_RECORD_DOC(UpdateOrderPositionUpdate,
                   "One order position whose printed text is rewritten: the article's two description lines, then "
                   "`parameter_text`, a blank and `parameter`, separated by CR LF.",
                   (order_position, "The position: `Auftragsposition.AUPosition`."),
                   (int_article_nr,
                    "The article whose lines `Artikel.Bez1` and `Artikel.Bez2` head the text "
                    "(`Artikel.IntArtikelNr`); it must exist."),
                   (parameter, "Value of the last line (for example `rot`)."),
                   (parameter_text, "Label of the last line (for example `Farbe:`)."))

struct UpdateOrderPositionRequest {
    std::uint32_t order_nr;
    std::vector<UpdateOrderPositionUpdate> updates;
};
TESSARO_RECORD_DOC(UpdateOrderPositionRequest,
                   "New printed texts (`Auftragsposition.PosText`) for positions of one order.",
                   (order_nr, "The order: `Auftragsposition.AuftragNr`."),
                   (updates, "The positions, applied in this order."))

// POST /update_order_position: rewrites the printed text of positions from the two description
// lines of an article and a label with its value. Every article is looked up before the first
// write: an unknown one answers 500 "Artikel nicht gefunden" and changes nothing.
[[nodiscard]] Result<bool> update_order_position(const UpdateOrderPositionRequest& request);

}  // namespace tessaro::handler
