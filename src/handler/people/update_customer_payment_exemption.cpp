/*
 * Writes the exemption flag and its two dates in one UPDATE, so the three columns change together.
 * The members are plain strings, not optionals, so none can be skipped as in update_customer.
 */
#include "handler/people/update_customer_payment_exemption.hpp"

#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> update_customer_payment_exemption(const UpdateCustomerPaymentExemptionRequest& request) {
    sql::Columns set;
    set.bound("Kunden.Zuzahlungsbefreiung", request.payment_exemption);
    set.bound("Kunden.ZuzahlBefreiung_von", request.payment_exemption_from);
    set.bound("Kunden.ZuzahlBefreiung_bis", request.payment_exemption_to);
    RETURN_IF_ERROR(
        sql::run(std::move(set).update("Kunden", sql::Where().number("Kunden.KundenNr", request.customer_number))));
    return true;
}

}  // namespace tessaro::handler
