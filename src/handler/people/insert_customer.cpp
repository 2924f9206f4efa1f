#include "handler/people/insert_customer.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <string>
#include <utility>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/next_number.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {
namespace {

// Row 13 of the number ranges holds the last customer number given out.
sql::NumberRange customer_numbers() {
    return {sql::LockedTable::nummernkreise, {{"LfdNr", sql::decimal(sql::codes::number_range::customers)}}};
}

constexpr std::string_view insert_audit_row =
    "INSERT INTO Protokoll (Tabelle, Datum, MitarbeiterNr, PrimaryKey, Operation) VALUES (?, ?, ?, ?, ?)";

// The next number, after the last one given out in the counter row; a counter that cannot give a next number
// stops the creation before anything is written.
Result<std::uint32_t> next_customer_number(const sql::Rows& rows) {
    if (rows.empty() || rows.front().empty()) return internal("Nummernkreis 13 (Kunden) nicht gefunden");
    const sql::Value& value = rows.front().front();
    if (!value) return internal("Nummernkreis 13 (Kunden) hat keinen Wert");
    auto last = sql::to_number(std::string_view(*value));
    if (!last) return internal("Nummernkreis 13 (Kunden) hat keinen gültigen Wert: " + *value);
    return sql::next_number(*last, 1, "Nummernkreis 13 (Kunden) ist erschöpft");
}

// The customer's row: every column a bound parameter, absent members NULL.
sql::Statement customer_row(const InsertCustomerRequest& r, std::uint32_t number, const std::string& now) {
    using sql::optional_param;
    sql::Columns row(sql::Absent::null_bound);
    row.bound("KundenNr", static_cast<std::int64_t>(number));
    row.bound("KURZNAME", optional_param(r.name2));  // the first name as given
    row.bound("NAME1", optional_param(r.name1)).bound("NAME2", optional_param(r.name2));
    row.bound("NAME3", optional_param(r.name3)).bound("NAME4", optional_param(r.name4));
    row.bound("HTTP", optional_param(r.http)).bound("EMAIL", optional_param(r.email));
    row.bound("STRASSE", optional_param(r.street)).bound("POSTFACH", optional_param(r.mailbox));
    row.bound("LKZ", optional_param(r.country_code)).bound("PLZ", optional_param(r.postal_code));
    row.bound("ORT", optional_param(r.city)).bound("TELEFON1", optional_param(r.phone1));
    row.bound("TELEFON2", optional_param(r.phone2)).bound("TELEFAX", optional_param(r.fax));
    row.bound("ZUTEXT", optional_param(r.text)).bound("KGEBDAT", optional_param(r.birthday));
    row.bound("STATUS", optional_param(customer_status(r.kknr, r.extended_status)));
    row.bound("KKNR", optional_param(r.kknr)).bound("MGL_NR1", optional_param(r.mgl_nr1));
    row.bound("VerordnerNr", optional_param(r.prescriber_nr));
    row.bound("VermittlerNr", optional_param(r.intermediary_nr));
    row.bound("p_stufe", r.p_level).bound("ErwStatus", optional_param(r.extended_status));
    row.bound("Per_Chipkarte", optional_param(r.by_chip_card)).bound("kuka_nr", optional_param(r.kuka_nr));
    row.bound("Krankenhausaufnahme", optional_param(r.hospital_admission));
    row.bound("Krankenhausentlassung", optional_param(r.hospital_discharge));
    row.bound("Zuzahlungsbefreiung", optional_param(r.payment_exemption));
    row.bound("ZuzahlBefreiung_von", optional_param(r.payment_exemption_from));
    row.bound("ZuzahlBefreiung_bis", optional_param(r.payment_exemption_to));
    row.bound("Kunde_seit", now).bound("Fremdreferenz", optional_param(r.foreign_reference));
    row.bound("iban", optional_param(r.iban)).bound("bicswift", optional_param(r.bic));
    row.bound("mitarbeiter_anlage", optional_param(r.employee_create));
    row.bound("PflegeGrad", optional_param(r.care_level)).bound("KTGruppeNr", optional_param(r.payer_group_number));
    return std::move(row).insert("Kunden");
}

}  // namespace

std::optional<std::string> customer_status(const std::optional<std::uint32_t>& kknr,
                                           const std::optional<std::string>& extended_status) {
    if (!kknr) return "P";
    if (!extended_status) return std::nullopt;
    // The first character of any numeric kind (digits of any script, fractions, superscripts).
    const std::string& text = *extended_status;
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        const auto type = u_charType(c);
        if (c < 0 || (type != U_DECIMAL_DIGIT_NUMBER && type != U_LETTER_NUMBER && type != U_OTHER_NUMBER)) continue;
        switch (text[static_cast<std::size_t>(start)]) {
            case '1':
                return "M";
            case '3':
                return "F";
            case '5':
                return "R";
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

Result<std::uint32_t> insert_customer(const InsertCustomerRequest& request) {
    // The counter is read and advanced under the lock of the number ranges, in the same
    // transaction as the customer and its audit row: a failure anywhere leaves neither a customer
    // nor a used-up number behind.
    const sql::NumberRange range = customer_numbers();
    return sql::with_table_locks({range.table}, [&](sql::Session& session) -> Result<std::uint32_t> {
        ASSIGN_OR_RETURN(auto counter, session.execute(sql::read_last(range)));
        ASSIGN_OR_RETURN(const std::uint32_t number, next_customer_number(counter));
        const std::string now = sql::now_text();
        RETURN_IF_ERROR(session.execute(customer_row(request, number, now)));
        RETURN_IF_ERROR(session.execute(sql::write_last(range, number)));
        RETURN_IF_ERROR(session.execute(
            {std::string(insert_audit_row),
             {std::string("Kunden"), now, static_cast<std::int64_t>(request.employee_create.value_or(0)),
              sql::decimal(number), std::string("i")}}));
        return number;
    });
}

}  // namespace tessaro::handler
