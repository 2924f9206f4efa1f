#include "handler/aids/insert_rm.hpp"

#include <limits>
#include <string>
#include <utility>

#include "handler/aids/rm_master_data.hpp"
#include "handler/aids/write_in_transaction.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<std::uint32_t> insert_rm(const InsertRmRequest& request) {
    RETURN_IF_ERROR(check_product_group(request.product_group_number));

    return sql::with_table_locks(
        {sql::LockedTable::nummernkreise}, [&](sql::Session& session) -> Result<std::uint32_t> {
            ASSIGN_OR_RETURN(auto range, session.execute({"SELECT [Nummernkreise].[Wert] From [Nummernkreise] WHERE "
                                                          "[Nummernkreise].[Bez] = 'REHAMITTEL'"}));
            if (range.empty()) return fail("Nummernkreis REHAMITTEL nicht gefunden");
            ASSIGN_OR_RETURN(auto last, sql::single_number(range));
            if (last == std::numeric_limits<std::uint32_t>::max()) return fail("Nummernkreis REHAMITTEL ist erschöpft");
            const std::uint32_t number = last ? *last + 1 : 1;
            const std::string new_number = std::to_string(number);

            RETURN_IF_ERROR(session.execute(
                {"INSERT INTO Rehamittel (REHANR, DATUM_ANL, WARENGRUPPENR, KURZBEZEICHNUNG, BEZEICHNUNG1, "
                 "BEZEICHNUNG2, "
                 "EIGEN, MODELL, FAHRGNR, SERIENNR, SITZBREITE, BAUJAHR, STATUS, REGISTERNUMMER, FILIALENR, HIMI_NR, "
                 "Bezeichnung3, zustand, neuwert, inventarnr, Grund_Euro, Abgeschrieben, GWG, kttyp, Archiv) VALUES (" +
                     new_number + ", '" + sql::now_text() + "', ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, " +
                     std::to_string(request.status) + ", ?, " + number_or_null(request.branch_nr) + ", ?, ?, " +
                     number_or_null(request.condition) + ", " + number_or_null(request.new_value) +
                     ", ?, 1, 0, 0, 1, 0)",
                 master_text_params(request)}));
            RETURN_IF_ERROR(
                session.execute({"UPDATE Nummernkreise SET Wert = " + new_number + " WHERE Bez = 'REHAMITTEL'"}));
            return number;
        });
}

}  // namespace tessaro::handler
