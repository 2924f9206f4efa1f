#pragma once
#include <cstdint>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdateCustomerKeyRequest {
    std::uint32_t customer_number;
    std::uint32_t customer_key_nr;
    bool delete_;
};
TESSARO_RECORD_DOC(
    UpdateCustomerKeyRequest,
    "One customer key (Kundenschlüssel) to assign to a customer or to remove from it (`ZKdKundenSchluessel`); all "
    "members required.",
    (customer_number, "Kundennummer", "The customer: `ZKdKundenSchluessel.KundenNr`."),
    (customer_key_nr, "Kundenschlüsselnummer", "The key: `KundenSchluessel.KundenSchlNr`."),
    (delete_, "Löschen?", "true: remove the assignment; false: assign the key."))

// POST /update_customer_key: assigns the key to the customer, or removes the assignment when
// `delete` is true (removing one that does not exist succeeds; assigning one twice is refused by
// the database, 500 with its text).
[[nodiscard]] Result<bool> update_customer_key(const UpdateCustomerKeyRequest& request);

}  // namespace tessaro::handler
