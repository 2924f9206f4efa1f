#include "handler/processes/update_place_of_application.hpp"

#include <string>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> update_place_of_application(const UpdatePlaceOfApplicationRequest& request) {
    ASSIGN_OR_RETURN(auto session, sql::Session::open());
    RETURN_IF_ERROR(sql::begin(session));
    for (const auto& entry : request.updates) {
        RETURN_IF_ERROR(
            session.execute({"UPDATE AuftragsPosition SET AnwendungsOrt = ? WHERE AuftragsPosition.AuftragNr = " +
                                 std::to_string(request.order_nr) +
                                 " AND AuftragsPosition.AUPosition = " + std::to_string(entry.order_position),
                             {sql::optional_param(entry.identifier)}}));
    }
    RETURN_IF_ERROR(sql::commit(session));
    return true;
}

}  // namespace tessaro::handler
