#include "handler/processes/delete_material_list_position.hpp"

#include <string>

#include "handler/processes/material_list.hpp"
#include "sql/counter_lock.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> delete_material_list_position(const DeleteMaterialListPosition& request) {
    const std::string id = std::to_string(request.id);
    return sql::with_counter_lock(material_list::entry_lock(request.id), [&]() -> Result<bool> {
        ASSIGN_OR_RETURN(auto rows, sql::run({"SELECT Auftragsbestand_flg FROM AuftragPosWW WHERE Id=" + id}));
        if (!rows.empty()) {
            ASSIGN_OR_RETURN(const auto booked, sql::to_flag(rows.front().front()));
            if (booked.value_or(false)) return internal(std::string(material_list::already_booked));
        }
        RETURN_IF_ERROR(sql::run({"DELETE FROM AuftragPosWW WHERE Id=" + id}));
        return true;
    });
}

}  // namespace tessaro::handler
