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
TESSARO_RECORD(UpdateCustomerPaymentExemptionRequest,
               (customer_number, payment_exemption, payment_exemption_from, payment_exemption_to))

// POST /update_customer_payment_exemption: sets the three co-payment exemption columns. The
// customer is not checked: an unknown number changes nothing and still answers true.
[[nodiscard]] Result<bool> update_customer_payment_exemption(const UpdateCustomerPaymentExemptionRequest& request);

}  // namespace tessaro::handler
