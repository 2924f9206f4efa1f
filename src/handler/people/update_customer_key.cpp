/*
 * Adds or removes one pair of customer and key in ZKdKundenSchluessel, as delete_ says. Either way
 * it is a single statement with no lookup before it.
 */
#include "handler/people/update_customer_key.hpp"

#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> update_customer_key(const UpdateCustomerKeyRequest& request) {
    if (request.delete_) {
        // Both numbers are needed in the condition: with the customer alone, the DELETE would
        // remove all of that customer's keys.
        RETURN_IF_ERROR(sql::run(sql::Where()
                                     .number("ZKdKundenSchluessel.KundenNr", request.customer_number)
                                     .number("ZKdKundenSchluessel.KundenSchlNr", request.customer_key_nr)
                                     .statement("DELETE FROM ZKdKundenSchluessel WHERE ")));
        return true;
    }
    sql::Columns row;
    row.number("KundenNr", request.customer_number).number("KundenSchlNr", request.customer_key_nr);
    RETURN_IF_ERROR(sql::run(std::move(row).insert("ZKdKundenSchluessel")));
    return true;
}

}  // namespace tessaro::handler
