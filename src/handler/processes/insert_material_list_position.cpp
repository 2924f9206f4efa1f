#include "handler/processes/insert_material_list_position.hpp"

#include <string>

#include "handler/processes/material_list.hpp"
#include "sql/columns.hpp"
#include "sql/next_number.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> insert_material_list_position(const InsertMaterialListPositionRequest& request) {
    ASSIGN_OR_RETURN(const std::string price, material_list::price_text(request.purchasing_price_net));
    const auto of_order = [&] { return sql::Where("=").number("AuftragNr", request.order_nr); };

    // The highest running number is read and the next one written under the lock of the entries.
    return sql::with_table_locks({material_list::entries_table}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto highest,
                         session.execute(of_order().statement("SELECT MAX(LfdNr) FROM AuftragPosWW WHERE ")));
        ASSIGN_OR_RETURN(const auto highest_nr, sql::single_number(highest));
        ASSIGN_OR_RETURN(const std::uint32_t lfd_nr, sql::next_number(highest_nr, 1,
                                                                      "Keine weitere laufende Nummer im Auftrag " +
                                                                          sql::decimal(request.order_nr)));

        sql::Columns row;
        row.number("AuftragNr", request.order_nr).number("IntArtikelNr", request.int_article_nr);
        row.number("LfdNr", lfd_nr).number("Menge", request.amount).written("EkNetto", price);
        row.written("VkNetto", "0").written("Edit", "1").written("grund_euro", "1").quoted("AKennung", "F");
        row.number("FilialeNr", request.branch_nr);
        for (const char* zero : {"MengeRetoure", "mengenstatistik", "Strecke", "RMSperre", "VGNr", "MaterialLNr"})
            row.written(zero, "0");
        row.number("LfdNrWW", lfd_nr).written("Auftragsbestand_flg", "0").bound("Bemerkung", request.remark);
        RETURN_IF_ERROR(session.execute(std::move(row).insert("AuftragPosWW")));
        sql::Columns set(sql::Absent::left_out, "=");
        set.number("AuPosWWLfdNrMax", lfd_nr);
        RETURN_IF_ERROR(session.execute(std::move(set).update("auftrag", of_order())));
        return true;
    });
}

}  // namespace tessaro::handler
