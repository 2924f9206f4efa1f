/*
 * Describes a partial change of one customer and the call that carries it out. The optional
 * members separate "not sent" from a sent value, which is what lets update_customer leave columns
 * alone. The record description gives the texts for the same members. A new member reaches the
 * database only when update_customer also gets a line that maps it to its column.
 */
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
    // Not optional, since it selects the row. It appears only in the conditions of the SELECT and
    // the UPDATE, so a customer cannot be renumbered through this request.
    std::uint32_t customer_nr;
    std::optional<std::string> name1;
    // The one member that writes two columns: "Weiß" sets NAME2 to "Weiß" and KURZNAME to "WEISS".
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
    // Kept as text from the request to the column; the handler neither parses the date nor checks
    // its form.
    std::optional<std::string> birthday;
    std::optional<std::string> status;
    // Zero is a value like others here: a sent 0 is written as 0, and only a missing member or
    // null leaves KKNR as it is.
    std::optional<std::uint32_t> kknr;
    std::optional<std::string> mgl_nr1;
    std::optional<std::uint32_t> prescriber_nr;
    std::optional<std::uint32_t> intermediary_nr;
    // Separate from care_level: p_stufe and PflegeGrad are two columns, and sending one member
    // does not adjust the other.
    std::optional<std::string> p_level;
    std::optional<std::string> extended_status;
    // A number, not a bool, so the handler passes the value on without narrowing it to 0 or 1.
    std::optional<std::uint32_t> by_chip_card;
    std::optional<std::uint32_t> kuka_nr;
    // Admission and discharge are independent members. Sending one leaves the other date as
    // stored, and their order in time is not compared.
    std::optional<std::string> hospital_admission;
    std::optional<std::string> hospital_discharge;
    // The flag and its two dates can be changed one by one here, whereas
    // update_customer_payment_exemption writes all three together. A caller who changes only the
    // flag keeps the old dates.
    std::optional<std::string> payment_exemption;
    std::optional<std::string> payment_exemption_from;
    std::optional<std::string> payment_exemption_to;
    std::optional<std::uint32_t> foreign_reference;
    std::optional<std::string> iban;
    std::optional<std::string> bic;
    // Taken from the request like the other numbers; the handler does not fill it in by itself, so
    // leaving it out keeps the stored employee.
    std::optional<std::uint32_t> employee_create;
    std::optional<std::string> care_level;
    std::optional<std::uint32_t> payer_group_number;
};
// The names in parentheses must match the struct's members, so renaming a member means changing it
// here and in update_customer. The column names in these texts are description only; the ones that
// reach the SQL stand in update_customer.
TESSARO_RECORD_DOC(
    UpdateCustomerRequest,
    "The customer `customer_nr` and the columns to change: every member present and not null is written, the "
    "others stay as they are (no column can be set to NULL here). Texts (dates included) are stored as they are "
    "given.",
    (customer_nr, "The customer to change: `Kunden.KundenNr`; required."), (name1, "Surname: `Kunden.NAME1`."),
    (name2,
     "First name: `Kunden.NAME2`; also sets the short name `Kunden.KURZNAME` to it in upper case (`ß` "
     "becomes `SS`)."),
    (name3, "Third name line (for example a birth name): `Kunden.NAME3`."),
    (name4, "Fourth name line: `Kunden.NAME4`."), (http, "Web address: `Kunden.HTTP`."),
    (email, "E-mail address: `Kunden.EMAIL`."), (street, "Street and house number: `Kunden.STRASSE`."),
    (mailbox, "Post-office box: `Kunden.POSTFACH`."), (country_code, "Country code (for example `D`): `Kunden.LKZ`."),
    (postal_code, "Postal code: `Kunden.PLZ`."), (city, "Town: `Kunden.ORT`."),
    (phone1, "First telephone number: `Kunden.TELEFON1`."), (phone2, "Second telephone number: `Kunden.TELEFON2`."),
    (fax, "Fax number: `Kunden.TELEFAX`."), (text, "Free text on the customer: `Kunden.ZUTEXT`."),
    (birthday, "Birth date: `Kunden.KGEBDAT`, text `YYYY-MM-DD`."),
    (status, "Customer status (`M` member, `F` family member, `R` pensioner, `P` private): `Kunden.STATUS`."),
    (kknr, "Payer number of the health insurer (`Kostentraeger.KTNr`): `Kunden.KKNR`."),
    (mgl_nr1, "Membership number at the health insurer: `Kunden.MGL_NR1`."),
    (prescriber_nr, "Number of the prescriber (`verordner.VerordnerNr`): `Kunden.VerordnerNr`."),
    (intermediary_nr, "Number of the intermediary: `Kunden.VermittlerNr`."),
    (p_level, "Care level as text: `Kunden.p_stufe`."),
    (extended_status, "Extended insurance status (for example `10000`): `Kunden.ErwStatus`."),
    (by_chip_card, "Insurance data read from the health card, 1 yes, 0 no: `Kunden.Per_Chipkarte`."),
    (kuka_nr, "Number of the health-card reading: `Kunden.kuka_nr`."),
    (hospital_admission, "Date of admission to hospital: `Kunden.Krankenhausaufnahme`, text `YYYY-MM-DD HH:MM:SS`."),
    (hospital_discharge,
     "Date of discharge from hospital: `Kunden.Krankenhausentlassung`, text `YYYY-MM-DD "
     "HH:MM:SS`."),
    (payment_exemption, "Exempt from the statutory co-payment, `J` or `N`: `Kunden.Zuzahlungsbefreiung`."),
    (payment_exemption_from, "First day of the exemption: `Kunden.ZuzahlBefreiung_von`, text `YYYY-MM-DD HH:MM:SS`."),
    (payment_exemption_to, "Last day of the exemption: `Kunden.ZuzahlBefreiung_bis`, text `YYYY-MM-DD HH:MM:SS`."),
    (foreign_reference, "Number of the customer in another system: `Kunden.Fremdreferenz`."),
    (iban, "IBAN of the customer's account: `Kunden.iban`."), (bic, "BIC of the customer's bank: `Kunden.bicswift`."),
    (employee_create, "Number of the employee who created the customer: `Kunden.mitarbeiter_anlage`."),
    (care_level, "Care grade (Pflegegrad) as text: `Kunden.PflegeGrad`."),
    (payer_group_number, "Payer group (`KtGruppe.KTGruppeNr`): `Kunden.KTGruppeNr`."))

// The text in upper case by the full Unicode mapping of the root locale ("weiß" is "WEISS").
[[nodiscard]] std::string upper_case(std::string_view text);

// POST /update_customer: changes the columns of the members present; a new first name also sets
// the short name, in upper case. Unknown customer: 500 "Kunde nicht gefunden", nothing written.
[[nodiscard]] Result<bool> update_customer(const UpdateCustomerRequest& request);

}  // namespace tessaro::handler
