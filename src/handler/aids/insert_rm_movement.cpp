#include "handler/aids/insert_rm_movement.hpp"

#include <string>
#include <utility>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::nullptr_t> insert_rm_movement(const InsertRmMovementRequest& request) {
    if (!request.storage_place_number_from || !request.storage_place_number_to)
        return fail("Für die Umlagerung fehlt die Lagerort Nummer von oder nach", 400);
    RETURN_IF_ERROR(sql::run(
        {"INSERT INTO REHABEWEGUNGEN (rehanr, Datum, sonstiges, vorgangsart, mitarbeiternr, inventarnr, "
         "lagerortnr_von, lagerortnr_nach) VALUES (" +
             std::to_string(request.reha_nr) + ", '" + sql::now_text() + "', 'Umlagerung durch Velmo', 19, " +
             std::to_string(request.employee_number) + ", ?, " + std::to_string(*request.storage_place_number_from) +
             ", " + std::to_string(*request.storage_place_number_to) + ")",
         {sql::optional_param(request.inventory_number)}}));
    return nullptr;
}

}  // namespace tessaro::handler
