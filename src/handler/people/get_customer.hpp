#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// A search by number, or by the beginnings of surname and first name, the birth date and the
// membership number; a number makes the other members count for nothing.
struct GetCustomerRequest {
    std::optional<std::uint32_t> customer_number;
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> birthday;
    std::optional<std::string> mgl_nr;
};
TESSARO_RECORD(GetCustomerRequest, (customer_number, name1, name2, birthday, mgl_nr))

// A customer's master data with the payer's IK number, the payer group's name and the
// prescriber's contract-physician number; texts as the database gives them.
struct GetCustomerResponse {
    std::optional<std::uint32_t> customer_number;
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> name3;
    std::optional<std::string> name4;
    std::optional<std::string> email;
    std::optional<std::string> street;
    std::optional<std::string> plz;
    std::optional<std::string> ort;
    std::optional<std::string> phone1;
    std::optional<std::string> phone2;
    std::optional<std::string> fax;
    std::optional<std::string> birthday;
    std::optional<std::string> kknr;
    std::optional<std::string> mgl_nr1;
    std::optional<std::string> erw_status;
    std::optional<std::string> payment_exemption;
    std::optional<std::string> payment_exemption_from;
    std::optional<std::string> payment_exemption_to;
    std::optional<std::string> ik_nr;
    std::optional<std::string> payer_name;
    std::optional<std::string> va_nr;
};
TESSARO_RECORD(GetCustomerResponse, (customer_number, name1, name2, name3, name4, email, street, plz, ort, phone1,
                                     phone2, fax, birthday, kknr, mgl_nr1, erw_status, payment_exemption,
                                     payment_exemption_from, payment_exemption_to, ik_nr, payer_name, va_nr))

// POST /get_customer: every matching customer, with or without payer, payer group and
// prescriber; no match is an empty list, an empty request lists all customers.
[[nodiscard]] Result<std::vector<GetCustomerResponse>> get_customer(const GetCustomerRequest& request);

}  // namespace tessaro::handler
