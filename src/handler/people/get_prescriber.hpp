/*
 * Declares the prescriber search: the criteria, the record answered for a prescriber found, and
 * the function that leads from one to the other. The criteria are optional one by one but not all
 * together, a rule the types do not express; get_prescriber checks it when it runs. The answer's
 * members follow the column order of the SELECT there.
 */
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
    // Presence decides, not the value: a given 0 is a criterion like any other number and
    // satisfies the rule that one must be present.
    std::optional<std::uint32_t> prescriber_nr;
    // Written back as plain decimal digits for the comparison: 123456789 is compared as the text
    // `123456789`.
    std::optional<std::uint32_t> ik_nr;
    std::optional<std::string> va_nr;
};
TESSARO_RECORD_DOC(
    GetPrescriberRequest,
    "A prescriber search: every member given must match; at least one must be given. Absent and null mean the same.",
    (prescriber_nr, "Prescriber number: `verordner.VerordnerNr`."),
    (ik_nr, "Institution code of the prescriber, compared with the text `verordner.IKNr`."),
    (va_nr, "Contract-physician number (nine digits as text): `verordner.VA_NR`."))

// A prescriber (verordner); a row without number answers prescriber_nr 0.
struct GetPrescriberObject {
    // Not optional, unlike the other members, so a NULL number cannot be told from a stored 0.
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
    // Text here but a number in the request: a stored value with characters other than digits can
    // be answered, yet not searched for by ik_nr.
    std::optional<std::string> ik_nr;
    std::optional<std::string> va_nr;
};
TESSARO_RECORD_DOC(
    GetPrescriberObject,
    "A prescriber (Verordner: the physician who prescribes aids); texts are the columns' texts, null for NULL.",
    (prescriber_nr, "Prescriber number: `verordner.VerordnerNr` (0 when NULL)."),
    (short_name, "Short name: `verordner.KURZNAME`."),
    (salutation, "Salutation and title (for example `Frau Dr.`): `verordner.ANREDE`."),
    (name1, "Surname: `verordner.NAME1`."), (name2, "First name: `verordner.NAME2`."),
    (name3, "Third name line (for example the specialty): `verordner.NAME3`."),
    (name4, "Fourth name line (for example the practice): `verordner.NAME4`."),
    (email, "E-mail address: `verordner.EMAIL`."), (street, "Street and house number: `verordner.STRASSE`."),
    (postal_code, "Postal code: `verordner.PLZ`."), (place, "Town: `verordner.ORT`."),
    (phone1, "First telephone number: `verordner.TELEFON1`."),
    (phone2, "Second telephone number: `verordner.TELEFON2`."), (fax, "Fax number: `verordner.TELEFAX`."),
    (operation_nr, "Practice number (Betriebsstättennummer): `verordner.BetriebsStNr`."),
    (ik_nr, "Institution code: `verordner.IKNr`."), (va_nr, "Contract-physician number: `verordner.VA_NR`."))

// POST /get_prescriber: the prescribers that match every member given; none given is
// 500 "Die Suche muss eingeschränkt werden".
[[nodiscard]] Result<std::vector<GetPrescriberObject>> get_prescriber(const GetPrescriberRequest& request);

}  // namespace tessaro::handler
