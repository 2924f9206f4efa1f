#pragma once
#include <cstdint>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct DeleteMaterialListPosition {
    std::uint32_t id;
};
TESSARO_RECORD_DOC(DeleteMaterialListPosition, "The material list entry to remove.",
                   (id, "The entry: `AuftragPosWW.Id`."))

// POST /delete_material_list_position: removes an entry (true also when there is none). A booked
// entry stays until its booking is taken back ("Der Artikel ist bereits gebucht").
[[nodiscard]] Result<bool> delete_material_list_position(const DeleteMaterialListPosition& request);

}  // namespace tessaro::handler
