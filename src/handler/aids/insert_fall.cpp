#include "handler/aids/insert_fall.hpp"

#include <string>
#include <utility>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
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
            sql::Columns row;
            row.number("FallVNr", number).number("KundenNr", request.customer_number);
            row.number("RehaNr", request.reha_nr).number("KTNr", request.kt_nr).bound("Beginn", request.start);
            row.number("FallVArtNr", sql::codes::fall_v_art::new_case).bound("Ende", request.end);
            row.written("storno", "0").number("kttyp", request.kt_type).written("Fallversorgung", "1");
            RETURN_IF_ERROR(session.execute(std::move(row).insert("Fallversorgung")));
            return number;
        });
}

}  // namespace tessaro::handler
