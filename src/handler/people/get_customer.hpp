/*
 * Declares the customer search: what the caller sends, what is answered for a customer found, and
 * the function between them. get_customer turns the members present in the request into
 * conditions, adds them to a fixed set of outer joins, runs one SELECT and maps its rows to
 * GetCustomerResponse. The response members stand in the order of that SELECT's columns while
 * their names differ, so a column added, removed or moved there needs the same change here.
 */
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
    // Presence decides, not the value: 0 is searched for as a number and does not fall back to the
    // other members.
    std::optional<std::uint32_t> customer_number;
    // `Mei` is sent as `Mei%` and so finds both Meier and Meister. A customer whose NAME1 is NULL
    // is not found once this member is given, because LIKE is not true for NULL.
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> birthday;
    // Compared as a whole, unlike the names: no `%` is appended, so `A12` does not find `A123`.
    std::optional<std::string> mgl_nr;
};
TESSARO_RECORD_DOC(
    GetCustomerRequest,
    "A customer search: by number, or by the beginnings of surname and first name, the birth date and the "
    "membership number (every member given must match). Absent and null mean the same; `{}` lists every customer.",
    (customer_number, "Customer number `Kunden.KundenNr`; when given, every other member is ignored."),
    (name1,
     "Beginning of the surname `Kunden.NAME1` (LIKE with `%` appended; `%` and `_` typed by the user keep "
     "their LIKE meaning)."),
    (name2, "Beginning of the first name `Kunden.NAME2` (LIKE, as `name1`)."),
    (birthday, "Birth date, equal to `Kunden.KGEBDAT`: text `YYYY-MM-DD`, passed to the database as written."),
    (mgl_nr, "Membership number at the health insurer, equal to `Kunden.MGL_NR1`."))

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
    // Read from the customer's own row, not from the joined payer, so it can hold a number while
    // ik_nr and payer_name are null because no payer has that number.
    std::optional<std::string> kknr;
    std::optional<std::string> mgl_nr1;
    std::optional<std::string> erw_status;
    std::optional<std::string> payment_exemption;
    std::optional<std::string> payment_exemption_from;
    std::optional<std::string> payment_exemption_to;
    // Null either because no payer row matches kknr or because the matching payer has no IK
    // number.
    std::optional<std::string> ik_nr;
    // Found in two steps: kknr leads to the payer, and the payer's KTGruppeNr to the group.
    // Without a payer there is therefore no group name either.
    std::optional<std::string> payer_name;
    // Joined through the customer's VerordnerNr, which is not answered itself; it does not depend
    // on the payer.
    std::optional<std::string> va_nr;
};
TESSARO_RECORD_DOC(
    GetCustomerResponse,
    "A customer's master data with the payer's IK number, the payer group's name and the prescriber's "
    "contract-physician number. Texts are the columns' texts as the database gives them, null for NULL (also "
    "without payer, payer group or prescriber).",
    (customer_number, "Customer number: `Kunden.KundenNr`."), (name1, "Surname: `Kunden.NAME1`."),
    (name2, "First name: `Kunden.NAME2`."), (name3, "Third name line (for example a birth name): `Kunden.NAME3`."),
    (name4, "Fourth name line: `Kunden.NAME4`."), (email, "E-mail address: `Kunden.EMAIL`."),
    (street, "Street and house number: `Kunden.STRASSE`."), (plz, "Postal code: `Kunden.PLZ`."),
    (ort, "Town: `Kunden.ORT`."), (phone1, "First telephone number: `Kunden.TELEFON1`."),
    (phone2, "Second telephone number: `Kunden.TELEFON2`."), (fax, "Fax number: `Kunden.TELEFAX`."),
    (birthday, "Birth date: `Kunden.KGEBDAT`, text `YYYY-MM-DD`."),
    (kknr, "Payer number of the customer's health insurer (`Kunden.KKNR`, a `Kostentraeger.KTNr`), as text."),
    (mgl_nr1, "Membership number at the health insurer: `Kunden.MGL_NR1`."),
    (erw_status,
     "Extended insurance status (for example `10000` member, `30000` family member, `50000` "
     "pensioner): `Kunden.ErwStatus`."),
    (payment_exemption, "Exempt from the statutory co-payment, `J` (yes) or `N` (no): `Kunden.Zuzahlungsbefreiung`."),
    (payment_exemption_from, "First day of the exemption: `Kunden.ZuzahlBefreiung_von`, text `YYYY-MM-DD HH:MM:SS`."),
    (payment_exemption_to, "Last day of the exemption: `Kunden.ZuzahlBefreiung_bis`, text `YYYY-MM-DD HH:MM:SS`."),
    (ik_nr, "Institution code (IK number, nine digits) of the payer: `Kostentraeger.IKNr`."),
    (payer_name, "Name of the payer group: `KtGruppe.Bez`."),
    (va_nr, "Contract-physician number of the customer's prescriber: `verordner.VA_NR`."))

// POST /get_customer: every matching customer, with or without payer, payer group and
// prescriber; no match is an empty list, an empty request lists all customers.
[[nodiscard]] Result<std::vector<GetCustomerResponse>> get_customer(const GetCustomerRequest& request);

}  // namespace tessaro::handler
