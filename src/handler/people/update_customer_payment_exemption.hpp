#pragma once
#include <cstdint>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdateCustomerPaymentExemptionRequest {
    std::uint32_t customer_number;
    std::string payment_exemption;
    std::string payment_exemption_from;
    std::string payment_exemption_to;
};
TESSARO_RECORD_DOC(
    UpdateCustomerPaymentExemptionRequest,
    "A customer's exemption from the statutory co-payment; all four members required. The three texts are stored "
    "as they are given.",
    (customer_number, "The customer: `Kunden.KundenNr` (not checked: an unknown number changes nothing)."),
    (payment_exemption, "Exempt, `J` (yes) or `N` (no): `Kunden.Zuzahlungsbefreiung`."),
    (payment_exemption_from,
     "First day of the exemption: `Kunden.ZuzahlBefreiung_von`, text `YYYY-MM-DD` (or "
     "with a time)."),
    (payment_exemption_to,
     "Last day of the exemption: `Kunden.ZuzahlBefreiung_bis`, text `YYYY-MM-DD` (or with "
     "a time)."))

// POST /update_customer_payment_exemption: sets the three co-payment exemption columns. The
// customer is not checked: an unknown number changes nothing and still answers true.
[[nodiscard]] Result<bool> update_customer_payment_exemption(const UpdateCustomerPaymentExemptionRequest& request);

}  // namespace tessaro::handler
