#include "handler/aids/insert_stk_history.hpp"

#include <limits>
#include <string>

#include "sql/columns.hpp"
#include "sql/next_number.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> insert_stk_history(const InsertStkHistoryRequest& request) {
    return sql::with_table_locks({sql::LockedTable::reha_stk_historie}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto rows, session.execute(sql::Where("=")
                                                        .number("RehaNr", request.reha_nr)
                                                        .statement("SELECT MAX(LfdNr) FROM RehaSTKHistorie WHERE ")));
        ASSIGN_OR_RETURN(auto highest, sql::single_number(rows));
        ASSIGN_OR_RETURN(const std::uint32_t next, sql::next_number(highest, 1,
                                                                    "Keine weitere Prüfungsnummer für Rehamittel " +
                                                                        sql::decimal(request.reha_nr) + " möglich"));
        sql::Columns row;
        row.number("RehaNr", request.reha_nr).number("STKArtNr", request.stk_type_nr).number("LfdNr", next);
        row.bound("MitarbeiterNr", sql::optional_param(request.employee_nr));
        row.bound("Vorschlag", sql::optional_param(request.proposal_at));
        row.bound("Durchfuehrung", sql::optional_param(request.execution_at));
        RETURN_IF_ERROR(session.execute(std::move(row).insert("RehaSTKHistorie")));
        return true;
    });
}

}  // namespace tessaro::handler
