#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// Each member present narrows the search; at least one must be present.
struct GetPrescriberRequest {
    std::optional<std::uint32_t> prescriber_nr;
    std::optional<std::uint32_t> ik_nr;
    std::optional<std::string> va_nr;
};
TESSARO_RECORD(GetPrescriberRequest, (prescriber_nr, ik_nr, va_nr))

// A prescriber (verordner); a row without number answers prescriber_nr 0.
struct GetPrescriberObject {
    std::uint32_t prescriber_nr;
    std::optional<std::string> short_name;
    std::optional<std::string> salutation;
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> name3;
    std::optional<std::string> name4;
    std::optional<std::string> email;
    std::optional<std::string> street;
    std::optional<std::string> postal_code;
    std::optional<std::string> place;
    std::optional<std::string> phone1;
    std::optional<std::string> phone2;
    std::optional<std::string> fax;
    std::optional<std::string> operation_nr;
    std::optional<std::string> ik_nr;
    std::optional<std::string> va_nr;
};
TESSARO_RECORD(GetPrescriberObject, (prescriber_nr, short_name, salutation, name1, name2, name3, name4, email, street,
                                     postal_code, place, phone1, phone2, fax, operation_nr, ik_nr, va_nr))

// POST /get_prescriber: the prescribers that match every member given; none given is
// 500 "Die Suche muss eingeschränkt werden".
[[nodiscard]] Result<std::vector<GetPrescriberObject>> get_prescriber(const GetPrescriberRequest& request);

}  // namespace tessaro::handler
