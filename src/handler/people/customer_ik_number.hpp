#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The IK number and payer group of a customer's payer; texts as the database gives them.
struct CustomerIkNumberResponse {
    std::optional<std::string> customer_number;
    std::optional<std::string> ik_nr;
    std::optional<std::string> kt_group_number;
    std::optional<std::string> description;
};
TESSARO_RECORD(CustomerIkNumberResponse, (customer_number, ik_nr, kt_group_number, description))

// POST /customer_ik_number: body is the customer number (400 "Ungültige Kundennummer ...").
// A customer without a payer that exists: 400 "Kein Kostenträger gefunden"; a payer without
// group answers description null.
[[nodiscard]] Result<CustomerIkNumberResponse> customer_ik_number(std::string_view body);

}  // namespace tessaro::handler
