#include "handler/people/insert_customer.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <string>
#include <utility>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {
namespace {

// Row 13 of the number ranges holds the last customer number given out.
constexpr std::string_view read_counter =
    "SELECT [Nummernkreise].[Wert] From [Nummernkreise] WHERE [Nummernkreise].[LfdNr] = 13";

constexpr std::string_view insert_row =
    "INSERT INTO Kunden (KundenNr, KURZNAME, NAME1, NAME2, NAME3, NAME4, HTTP, EMAIL, STRASSE, POSTFACH, LKZ, PLZ, "
    "ORT, TELEFON1, TELEFON2, TELEFAX, ZUTEXT, KGEBDAT, STATUS, KKNR, MGL_NR1, VerordnerNr, VermittlerNr, p_stufe, "
    "ErwStatus, Per_Chipkarte, kuka_nr, Krankenhausaufnahme, Krankenhausentlassung, Zuzahlungsbefreiung, "
    "ZuzahlBefreiung_von, ZuzahlBefreiung_bis, Kunde_seit, Fremdreferenz, iban, bicswift, mitarbeiter_anlage, "
    "PflegeGrad, KTGruppeNr) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view insert_audit_row =
    "INSERT INTO Protokoll (Tabelle, Datum, MitarbeiterNr, PrimaryKey, Operation) VALUES (?, ?, ?, ?, ?)";

// The last number given out, from the counter row; a counter that cannot give a next number
// stops the creation before anything is written.
Result<std::uint32_t> last_customer_number(const sql::Rows& rows) {
    if (rows.empty() || rows.front().empty()) return internal("Nummernkreis 13 (Kunden) nicht gefunden");
    const sql::Value& value = rows.front().front();
    if (!value) return internal("Nummernkreis 13 (Kunden) hat keinen Wert");
    auto last = sql::to_number(std::string_view(*value));
    if (!last) return internal("Nummernkreis 13 (Kunden) hat keinen gültigen Wert: " + *value);
    if (*last == std::numeric_limits<std::uint32_t>::max()) return internal("Nummernkreis 13 (Kunden) ist erschöpft");
    return *last;
}

sql::Statement customer_row(const InsertCustomerRequest& r, std::uint32_t number, const std::string& now) {
    using sql::optional_param;
    return {std::string(insert_row),
            {static_cast<std::int64_t>(number),
             optional_param(r.name2),  // KURZNAME: the first name as given
             optional_param(r.name1),
             optional_param(r.name2),
             optional_param(r.name3),
             optional_param(r.name4),
             optional_param(r.http),
             optional_param(r.email),
             optional_param(r.street),
             optional_param(r.mailbox),
             optional_param(r.country_code),
             optional_param(r.postal_code),
             optional_param(r.city),
             optional_param(r.phone1),
             optional_param(r.phone2),
             optional_param(r.fax),
             optional_param(r.text),
             optional_param(r.birthday),
             optional_param(customer_status(r.kknr, r.extended_status)),
             optional_param(r.kknr),
             optional_param(r.mgl_nr1),
             optional_param(r.prescriber_nr),
             optional_param(r.intermediary_nr),
             r.p_level,
             optional_param(r.extended_status),
             optional_param(r.by_chip_card),
             optional_param(r.kuka_nr),
             optional_param(r.hospital_admission),
             optional_param(r.hospital_discharge),
             optional_param(r.payment_exemption),
             optional_param(r.payment_exemption_from),
             optional_param(r.payment_exemption_to),
             now,  // Kunde_seit
             optional_param(r.foreign_reference),
             optional_param(r.iban),
             optional_param(r.bic),
             optional_param(r.employee_create),
             optional_param(r.care_level),
             optional_param(r.payer_group_number)}};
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
    return sql::with_table_locks(
        {sql::LockedTable::nummernkreise}, [&](sql::Session& session) -> Result<std::uint32_t> {
            ASSIGN_OR_RETURN(auto counter, session.execute({std::string(read_counter)}));
            ASSIGN_OR_RETURN(const std::uint32_t last, last_customer_number(counter));
            const std::uint32_t number = last + 1;
            const std::string now = sql::now_text();
            RETURN_IF_ERROR(session.execute(customer_row(request, number, now)));
            RETURN_IF_ERROR(session.execute({"UPDATE [Nummernkreise] SET [Nummernkreise].[Wert] = " +
                                             std::to_string(number) + " WHERE [Nummernkreise].[LfdNr] = 13"}));
            RETURN_IF_ERROR(session.execute(
                {std::string(insert_audit_row),
                 {std::string("Kunden"), now, static_cast<std::int64_t>(request.employee_create.value_or(0)),
                  std::to_string(number), std::string("i")}}));
            return number;
        });
}

}  // namespace tessaro::handler
