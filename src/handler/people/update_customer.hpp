#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The customer customer_nr and the columns to change: every member present (not null) is
// written, the others stay as they are.
struct UpdateCustomerRequest {
    std::uint32_t customer_nr;
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> name3;
    std::optional<std::string> name4;
    std::optional<std::string> http;
    std::optional<std::string> email;
    std::optional<std::string> street;
    std::optional<std::string> mailbox;
    std::optional<std::string> country_code;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;
    std::optional<std::string> phone1;
    std::optional<std::string> phone2;
    std::optional<std::string> fax;
    std::optional<std::string> text;
    std::optional<std::string> birthday;
    std::optional<std::string> status;
    std::optional<std::uint32_t> kknr;
    std::optional<std::string> mgl_nr1;
    std::optional<std::uint32_t> prescriber_nr;
    std::optional<std::uint32_t> intermediary_nr;
    std::optional<std::string> p_level;
    std::optional<std::string> extended_status;
    std::optional<std::uint32_t> by_chip_card;
    std::optional<std::uint32_t> kuka_nr;
    std::optional<std::string> hospital_admission;
    std::optional<std::string> hospital_discharge;
    std::optional<std::string> payment_exemption;
    std::optional<std::string> payment_exemption_from;
    std::optional<std::string> payment_exemption_to;
    std::optional<std::uint32_t> foreign_reference;
    std::optional<std::string> iban;
    std::optional<std::string> bic;
    std::optional<std::uint32_t> employee_create;
    std::optional<std::string> care_level;
    std::optional<std::uint32_t> payer_group_number;
};
TESSARO_RECORD(UpdateCustomerRequest,
               (customer_nr, name1, name2, name3, name4, http, email, street, mailbox, country_code, postal_code, city,
                phone1, phone2, fax, text, birthday, status, kknr, mgl_nr1, prescriber_nr, intermediary_nr, p_level,
                extended_status, by_chip_card, kuka_nr, hospital_admission, hospital_discharge, payment_exemption,
                payment_exemption_from, payment_exemption_to, foreign_reference, iban, bic, employee_create, care_level,
                payer_group_number))

// The text in upper case by the full Unicode mapping of the root locale ("weiß" is "WEISS").
[[nodiscard]] std::string upper_case(std::string_view text);

// POST /update_customer: changes the columns of the members present; a new first name also sets
// the short name, in upper case. Unknown customer: 500 "Kunde nicht gefunden", nothing written.
[[nodiscard]] Result<bool> update_customer(const UpdateCustomerRequest& request);

}  // namespace tessaro::handler
