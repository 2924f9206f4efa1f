#include "handler/processes/insert_material_list_position.hpp"

#include <string>

#include "handler/processes/material_list.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> insert_material_list_position(const InsertMaterialListPositionRequest& request) {
    ASSIGN_OR_RETURN(const std::string price, material_list::price_text(request.purchasing_price_net));
    const std::string order = std::to_string(request.order_nr);

    // The highest running number is read and the next one written under the lock of the entries.
    return sql::with_table_locks({material_list::entries_table}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto highest,
                         session.execute({"SELECT MAX(LfdNr) FROM AuftragPosWW WHERE AuftragNr=" + order}));
        ASSIGN_OR_RETURN(const auto highest_nr, sql::single_number(highest));
        const std::string lfd_nr = std::to_string(highest_nr ? std::uint64_t{*highest_nr} + 1 : 1);

        RETURN_IF_ERROR(session.execute(
            {"INSERT INTO AuftragPosWW (AuftragNr, IntArtikelNr, LfdNr, Menge, EkNetto, VkNetto, Edit, grund_euro, "
             "AKennung, FilialeNr, MengeRetoure, mengenstatistik, Strecke, RMSperre, VGNr, MaterialLNr, LfdNrWW, "
             "Auftragsbestand_flg, Bemerkung) VALUES (" +
                 order + ", " + std::to_string(request.int_article_nr) + ", " + lfd_nr + ", " +
                 std::to_string(request.amount) + ", " + price + ", 0, 1, 1, 'F', " +
                 std::to_string(request.branch_nr) + ", 0, 0, 0, 0, 0, 0, " + lfd_nr + ", 0, ?)",
             {request.remark}}));
        RETURN_IF_ERROR(
            session.execute({"UPDATE auftrag SET AuPosWWLfdNrMax=" + lfd_nr + " WHERE AuftragNr=" + order}));
        return true;
    });
}

}  // namespace tessaro::handler
