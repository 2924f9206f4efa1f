#include "handler/people/update_customer_payment_exemption.hpp"

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> update_customer_payment_exemption(const UpdateCustomerPaymentExemptionRequest& request) {
    RETURN_IF_ERROR(
        sql::run({"UPDATE Kunden SET Kunden.Zuzahlungsbefreiung = ?, Kunden.ZuzahlBefreiung_von = ?, "
                  "Kunden.ZuzahlBefreiung_bis = ? WHERE Kunden.KundenNr = " +
                      std::to_string(request.customer_number),
                  {request.payment_exemption, request.payment_exemption_from, request.payment_exemption_to}}));
    return true;
}

}  // namespace tessaro::handler
