#pragma once
#include <cstdint>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct BookMaterialPositionRequest {
    std::uint32_t pos_id;
    bool book;
    std::uint32_t employee_nr;
};
TESSARO_RECORD_DOC(BookMaterialPositionRequest,
                   "A material list entry booked against stock or taken back; all members required.",
                   (pos_id, "The entry: `AuftragPosWW.Id`."),
                   (book,
                    "true: move its delivered quantity from free stock (`ArtikelFiliale.Lagerbestand`) to order stock "
                    "(`ArtikelFiliale.Auftragsbestand`); false: take the booking back."),
                   (employee_nr, "Employee written to the stock movement: `ArtikelBewegung.MitarbeiterNr`."))

// POST /book_material_position: books a material list entry against the stock of its booking
// branch (free stock to order stock) or takes the booking back, journals the movement and marks
// the entry. Every check comes first; the stock change, the movement and the mark are written in
// one transaction, under the locks of the entry and of the stock row.
[[nodiscard]] Result<bool> book_material_position(const BookMaterialPositionRequest& request);

}  // namespace tessaro::handler
