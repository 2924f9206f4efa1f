/*
 * Writes the place of application for the listed positions of one order, one UPDATE per entry
 * between begin and commit. A failing entry returns before the commit.
 */
#include "handler/processes/update_place_of_application.hpp"

#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> update_place_of_application(const UpdatePlaceOfApplicationRequest& request) {
    ASSIGN_OR_RETURN(auto session, sql::Session::open());
    RETURN_IF_ERROR(sql::begin(session));
    for (const auto& entry : request.updates) {
        sql::Columns set;
        // The column is in the SET list even without an identifier; leaving it out would keep the
        // old place.
        set.bound("AnwendungsOrt", sql::optional_param(entry.identifier));
        RETURN_IF_ERROR(session.execute(std::move(set).update(
            "AuftragsPosition", sql::Where()
                                    .number("AuftragsPosition.AuftragNr", request.order_nr)
                                    .number("AuftragsPosition.AUPosition", entry.order_position))));
    }
    RETURN_IF_ERROR(sql::commit(session));
    return true;
}

}  // namespace tessaro::handler
