#pragma once
#include <cstdint>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct CustomerUpdatePayerRequest {
    std::uint32_t customer_nr;
    std::uint32_t kt_nr;
};
TESSARO_RECORD_DOC(CustomerUpdatePayerRequest,
                   "The payer to assign to a customer; both required, neither checked against its table.",
                   (customer_nr, "The customer: `Kunden.KundenNr`."),
                   (kt_nr, "The payer number written to `Kunden.KKNR` (a `Kostentraeger.KTNr`)."))

// POST /customer/update_payer: assigns the payer to the customer. Neither number is checked:
// an unknown customer changes nothing and still answers true.
[[nodiscard]] Result<bool> customer_update_payer(const CustomerUpdatePayerRequest& request);

}  // namespace tessaro::handler
