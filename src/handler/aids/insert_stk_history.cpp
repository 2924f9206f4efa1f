#include "handler/aids/insert_stk_history.hpp"

#include <limits>
#include <string>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> insert_stk_history(const InsertStkHistoryRequest& request) {
    const std::string reha_nr = std::to_string(request.reha_nr);
    return sql::with_table_locks({sql::LockedTable::reha_stk_historie}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto rows,
                         session.execute({"SELECT MAX(LfdNr) FROM RehaSTKHistorie WHERE RehaNr=" + reha_nr}));
        ASSIGN_OR_RETURN(auto highest, sql::single_number(rows));
        if (highest == std::numeric_limits<std::uint32_t>::max())
            return internal("Keine weitere Prüfungsnummer für Rehamittel " + reha_nr + " möglich");
        const std::uint32_t next = highest ? *highest + 1 : 1;
        RETURN_IF_ERROR(session.execute(
            {"INSERT INTO RehaSTKHistorie (RehaNr, STKArtNr, LfdNr, MitarbeiterNr, Vorschlag, Durchfuehrung) "
             "VALUES (" +
                 reha_nr + ", " + std::to_string(request.stk_type_nr) + ", " + std::to_string(next) + ", ?, ?, ?)",
             {sql::optional_param(request.employee_nr), sql::optional_param(request.proposal_at),
              sql::optional_param(request.execution_at)}}));
        return true;
    });
}

}  // namespace tessaro::handler
