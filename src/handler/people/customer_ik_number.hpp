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
TESSARO_RECORD_DOC(
    CustomerIkNumberResponse,
    "The IK number and payer group of a customer's payer; every member the column's text, null for NULL.",
    (customer_number, "Customer number: `Kunden.KundenNr`."),
    (ik_nr, "Institution code (IK number) of the customer's payer: `Kostentraeger.IKNr`."),
    (kt_group_number, "Payer group of the payer: `Kostentraeger.KTGruppeNr`."),
    (description, "Name of the payer group: `KtGruppe.Bez`; null when the payer has no group."))

// POST /customer_ik_number: body is the customer number (400 "Ungültige Kundennummer ...").
// A customer without a payer that exists: 400 "Kein Kostenträger gefunden"; a payer without
// group answers description null.
[[nodiscard]] Result<CustomerIkNumberResponse> customer_ik_number(std::string_view body);

}  // namespace tessaro::handler
