/*
 * Sets the payer column of the customer row with the given number; a database error is passed on,
 * otherwise the answer is true.
 */
#include "handler/people/customer_update_payer.hpp"

#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> customer_update_payer(const CustomerUpdatePayerRequest& request) {
    sql::Columns set(sql::Absent::left_out, "=");
    set.number("KKNR", request.kt_nr);
    RETURN_IF_ERROR(sql::run(std::move(set).update("Kunden", sql::Where("=").number("KundenNr", request.customer_nr))));
    return true;
}

}  // namespace tessaro::handler
