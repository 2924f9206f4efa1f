#include "handler/processes/update_process_text.hpp"

#include <string>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> update_process_text(const UpdateProcessTextRequest& request) {
    const std::string change_time = sql::now_text();
    const std::string process_nr = std::to_string(request.process_nr);
    // The text is read and written back under the lock of the processes.
    return sql::with_table_locks({sql::LockedTable::vorgang}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto rows,
                         session.execute({"SELECT Zusatztext FROM Vorgang WHERE VorgangNr = " + process_nr}));
        if (rows.empty()) return internal("Vorgang nicht gefunden");
        const std::string text = rows.front().at(0).value_or("") + "\r\n" + request.text;
        RETURN_IF_ERROR(session.execute(
            {"UPDATE Vorgang SET UpdDatum = ?, MitarbeiterNrUpd = " + std::to_string(request.logged_in_employee_nr) +
                 ", Zusatztext = ? WHERE VorgangNr = " + process_nr,
             {change_time, text}}));
        return true;
    });
}

}  // namespace tessaro::handler
