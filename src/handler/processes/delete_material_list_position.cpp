#include "handler/processes/delete_material_list_position.hpp"

#include <string>

#include "handler/processes/material_list.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> delete_material_list_position(const DeleteMaterialListPosition& request) {
    const sql::Where of_entry = material_list::of_entry(request.id);
    // The booked state is checked and the entry deleted under the lock of the entries: no booking
    // runs between the check and the deletion.
    return sql::with_table_locks({material_list::entries_table}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto rows,
                         session.execute(of_entry.statement("SELECT Auftragsbestand_flg FROM AuftragPosWW WHERE ")));
        if (!rows.empty()) {
            ASSIGN_OR_RETURN(const auto booked, sql::to_flag(rows.front().front()));
            if (booked.value_or(false)) return internal(std::string(material_list::already_booked));
        }
        RETURN_IF_ERROR(session.execute(of_entry.statement("DELETE FROM AuftragPosWW WHERE ")));
        return true;
    });
}

}  // namespace tessaro::handler
