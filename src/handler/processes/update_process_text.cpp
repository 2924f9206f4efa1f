/*
 * Appends a line to the additional text of a process: it reads the old text, joins the two in
 * memory and writes the whole back with the change stamp.
 */
#include "handler/processes/update_process_text.hpp"

#include <string>
#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> update_process_text(const UpdateProcessTextRequest& request) {
    // Taken before the lock, so the stamp can be earlier than the write by the time spent waiting.
    const std::string change_time = sql::now_text();
    const auto of_process = [&] { return sql::Where().number("VorgangNr", request.process_nr); };
    // The text is read and written back under the lock of the processes.
    return sql::with_table_locks({sql::LockedTable::vorgang}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto rows, session.execute(of_process().statement("SELECT Zusatztext FROM Vorgang WHERE ")));
        if (rows.empty()) return internal("Vorgang nicht gefunden");
        sql::Columns set;
        set.bound("UpdDatum", change_time).number("MitarbeiterNrUpd", request.logged_in_employee_nr);
        // A NULL text counts as empty and the separator is still added: NULL and "abc" give CR LF
        // followed by "abc".
        set.bound("Zusatztext", rows.front().at(0).value_or("") + "\r\n" + request.text);
        RETURN_IF_ERROR(session.execute(std::move(set).update("Vorgang", of_process())));
        return true;
    });
}

}  // namespace tessaro::handler
