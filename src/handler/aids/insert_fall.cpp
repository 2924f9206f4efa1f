#include "handler/aids/insert_fall.hpp"

#include <string>
#include <utility>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<std::uint32_t> insert_fall(const InsertFallRequest& request) {
    return sql::with_table_locks(
        {sql::LockedTable::fallversorgung}, [&](sql::Session& session) -> Result<std::uint32_t> {
            ASSIGN_OR_RETURN(auto rows, session.execute({"SELECT Max(f.FallVNr) + 1 FROM FallVersorgung f"}));
            // The highest number read back as a number (an empty table has none: the first case is 1);
            // a value past the number range fails here, before anything is written.
            ASSIGN_OR_RETURN(auto next, sql::single_number(rows));
            const std::uint32_t number = next.value_or(1);
            RETURN_IF_ERROR(
                session.execute({"INSERT INTO Fallversorgung (FallVNr, KundenNr, RehaNr, KTNr, Beginn, FallVArtNr, "
                                 "Ende, storno, kttyp, "
                                 "Fallversorgung) VALUES (" +
                                     std::to_string(number) + ", " + std::to_string(request.customer_number) + ", " +
                                     std::to_string(request.reha_nr) + ", " + std::to_string(request.kt_nr) +
                                     ", ?, 3, ?, 0, " + std::to_string(request.kt_type) + ", 1)",
                                 {request.start, request.end}}));
            return number;
        });
}

}  // namespace tessaro::handler
