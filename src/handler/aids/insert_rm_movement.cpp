/*
 * Records the move of an aid from one storage place to another as one new row in REHABEWEGUNGEN,
 * stamped with the current time. It runs a single insert and takes no table lock, as no number has
 * to be determined first.
 */
#include "handler/aids/insert_rm_movement.hpp"

#include <string>
#include <utility>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::nullptr_t> insert_rm_movement(const InsertRmMovementRequest& request) {
    // Both ends of the move are required; the check comes first so that an incomplete request
    // writes nothing.
    if (!request.storage_place_number_from || !request.storage_place_number_to)
        return fail("Für die Umlagerung fehlt die Lagerort Nummer von oder nach", 400);
    sql::Columns row;
    row.number("rehanr", request.reha_nr).quoted("Datum", sql::now_text());
    row.quoted("sonstiges", "Umlagerung durch Velmo").number("vorgangsart", sql::codes::vorgangsart::relocation);
    row.number("mitarbeiternr", request.employee_number);
    row.bound("inventarnr", sql::optional_param(request.inventory_number));
    row.number("lagerortnr_von", request.storage_place_number_from);
    row.number("lagerortnr_nach", request.storage_place_number_to);
    RETURN_IF_ERROR(sql::run(std::move(row).insert("REHABEWEGUNGEN")));
    return nullptr;
}

}  // namespace tessaro::handler
