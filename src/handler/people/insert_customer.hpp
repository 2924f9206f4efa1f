#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// A new customer; p_level is the only member that must be present. Texts (dates included) are
// stored as given.
struct InsertCustomerRequest {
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
    std::optional<std::uint32_t> kknr;
    std::optional<std::string> mgl_nr1;
    std::optional<std::uint32_t> prescriber_nr;
    std::optional<std::uint32_t> intermediary_nr;
    std::string p_level;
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
TESSARO_RECORD(InsertCustomerRequest,
               (name1, name2, name3, name4, http, email, street, mailbox, country_code, postal_code, city, phone1,
                phone2, fax, text, birthday, kknr, mgl_nr1, prescriber_nr, intermediary_nr, p_level, extended_status,
                by_chip_card, kuka_nr, hospital_admission, hospital_discharge, payment_exemption,
                payment_exemption_from, payment_exemption_to, foreign_reference, iban, bic, employee_create, care_level,
                payer_group_number))

// The customer status a new customer gets: "P" without payer; with a payer by the first numeric
// character of the extended status and what follows it: "1…" M, "3…" F, "5…" R, else none.
[[nodiscard]] std::optional<std::string> customer_status(const std::optional<std::uint32_t>& kknr,
                                                         const std::optional<std::string>& extended_status);

// POST /insert_customer: creates the customer under the next number of the customer number
// range, with an audit row, all or nothing; answers the new number.
[[nodiscard]] Result<std::uint32_t> insert_customer(const InsertCustomerRequest& request);

}  // namespace tessaro::handler
