/*
 * Changes one row of Kunden from the members a request carries. update_customer first looks the
 * customer up, then collects the assignments in a sql::Columns and sends them as one UPDATE. The
 * lookup has to come first: an unknown number must end in an error, even when no member was sent.
 * upper_case supplies the short name that goes with a new NAME2.
 */
#include "handler/people/update_customer.hpp"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <vector>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

// Goes through UTF-16, because ICU maps case on its own string type. The result can be longer than
// the input in characters: "ß" is one, "SS" two. Malformed UTF-8 does not fail, ICU puts U+FFFD in
// its place.
std::string upper_case(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string upper;
    unicode.toUTF8String(upper);
    return upper;
}

Result<bool> update_customer(const UpdateCustomerRequest& r) {
    // Builds a new condition at each call, so the lookup and the UPDATE select by the same
    // customer number.
    const auto of_customer = [&] { return sql::Where().number("KundenNr", r.customer_nr); };
    ASSIGN_OR_RETURN(auto found, sql::run(of_customer().statement("SELECT KundenNr FROM Kunden WHERE ")));
    if (found.empty()) return internal("Kunde nicht gefunden");

    sql::Columns set;  // the members sent, texts bound, numbers written
    set.text("NAME2", r.name2);
    // KURZNAME follows NAME2 only when name2 was sent; otherwise the stored short name stays.
    if (r.name2) set.text("KURZNAME", upper_case(*r.name2));
    set.text("NAME1", r.name1);
    set.text("NAME3", r.name3);
    set.text("NAME4", r.name4);
    set.text("HTTP", r.http);
    set.text("EMAIL", r.email);
    set.text("STRASSE", r.street);
    set.text("POSTFACH", r.mailbox);
    set.text("LKZ", r.country_code);
    set.text("PLZ", r.postal_code);
    set.text("ORT", r.city);
    set.text("TELEFON1", r.phone1);
    set.text("TELEFON2", r.phone2);
    set.text("TELEFAX", r.fax);
    set.text("ZUTEXT", r.text);
    set.text("KGEBDAT", r.birthday);
    set.text("STATUS", r.status);
    set.number("KKNR", r.kknr);
    set.text("MGL_NR1", r.mgl_nr1);
    set.number("VerordnerNr", r.prescriber_nr);
    set.number("VermittlerNr", r.intermediary_nr);
    set.text("p_stufe", r.p_level);
    set.text("ErwStatus", r.extended_status);
    set.number("Per_Chipkarte", r.by_chip_card);
    set.number("kuka_nr", r.kuka_nr);
    set.text("Krankenhausaufnahme", r.hospital_admission);
    set.text("Krankenhausentlassung", r.hospital_discharge);
    set.text("Zuzahlungsbefreiung", r.payment_exemption);
    set.text("ZuzahlBefreiung_von", r.payment_exemption_from);
    set.text("ZuzahlBefreiung_bis", r.payment_exemption_to);
    set.number("Fremdreferenz", r.foreign_reference);
    set.text("iban", r.iban);
    set.text("bicswift", r.bic);
    set.number("mitarbeiter_anlage", r.employee_create);
    set.text("PflegeGrad", r.care_level);
    set.number("KTGruppeNr", r.payer_group_number);
    // Nothing to change: the customer exists, and an UPDATE without assignments is no statement.
    if (set.empty()) return true;

    RETURN_IF_ERROR(sql::run(std::move(set).update("Kunden", of_customer())));
    return true;
}

}  // namespace tessaro::handler
