#include "handler/people/customer_sub_records.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "handler/people/customer_number.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {
namespace {

// The statements, with {customer_nr} where the parsed number goes (written bare).

constexpr std::string_view text_statement = "SELECT k.ZUTEXT FROM Kunden k WHERE k.KundenNr = {customer_nr}";

constexpr std::string_view key_statement =
    "SELECT k.KundenSchlNr, k.Bez FROM KundenSchluessel k Inner Join\n"
    "     ZKdKundenSchluessel On k.KundenSchlNr =\n"
    "             ZKdKundenSchluessel.KundenSchlNr WHERE ZKdKundenSchluessel.KundenNr = {customer_nr}";

constexpr std::string_view sales_key_statement =
    "Select\n"
    "     [ZKdVertriebsAktionen].[Datum],\n"
    "     [VertriebsAktionen].[VertriebsAktionNr],\n"
    "     [VertriebsAktionen].[Bez],\n"
    "     [ZKdVertriebsAktionen].[MitarbeiterNr],\n"
    "     [Mitarbeiter].NAME\n"
    "From\n"
    "     [ZKdVertriebsAktionen] Inner Join\n"
    "     [VertriebsAktionen] On  [VertriebsAktionen].[VertriebsAktionNr] =\n"
    "             [ZKdVertriebsAktionen].[VertriebsAktionNr] Inner Join\n"
    "     [Mitarbeiter] On  [Mitarbeiter].[MitarbeiterNr] =\n"
    "             [ZKdVertriebsAktionen].[MitarbeiterNr]\n"
    "Where\n"
    "     [ZKdVertriebsAktionen].[KundenNr] = {customer_nr}";

constexpr std::string_view processes_statement =
    "Select\n"
    "     [Vorgang].[Datum],\n"
    "     [Vorgang].[VorgangNr],\n"
    "     [Vorgang].[Problem],\n"
    "     [Vorgang].[Vereinbarung],\n"
    "     [Vorgang].[Vorgangsart],\n"
    "     [Vorgangsarten].[Bezeichnung],\n"
    "     [Vorgang].[versorgungsartnr],\n"
    "     [Versorgungsart].[bez],\n"
    "     [Vorgang].[VOSteuerNr],\n"
    "     [VorgangsSteuer].[Bez],\n"
    "     [Vorgang].[Zusatztext]\n"
    "From\n"
    "     [Vorgang] Left Join\n"
    "     [Vorgangsarten] On  [Vorgangsarten].[Vorgangsart] =\n"
    "             [Vorgang].[Vorgangsart] Left Join\n"
    "     [VorgangsSteuer] On  [VorgangsSteuer].[VOSteuerNr] =\n"
    "             [Vorgang].[VOSteuerNr] Left Join\n"
    "     [Versorgungsart] On  [Versorgungsart].[VersorgungsArtNr] =\n"
    "             [Vorgang].[versorgungsartnr]\n"
    "Where\n"
    "     [Vorgang].[KundenNr] = {customer_nr}\n"
    "Order by [Vorgang].[Datum] DESC";

constexpr std::string_view products_statement =
    "Select\n"
    "     [LSPosition].[KundenNr],\n"
    "     [LSPosition].[VorgangNr],\n"
    "     [LSPosition].[AuftragNr],\n"
    "     [Artikel].[WarengruppeNr],\n"
    "     [Artikel].[ArtikelNr],\n"
    "     [Artikel].[KurzBez],\n"
    "     [Artikel].[Bez1],\n"
    "     [Artikel].[Bez2],\n"
    "     [Artikel].[Bez3],\n"
    "     [Artikel].[Eigenschaft1],\n"
    "     [Artikel].[Eigenschaft2],\n"
    "     [Artikel].[Eigenschaft3],\n"
    "     [Artikel].EAN,\n"
    "     [Artikel].[PharmaZentralNummer],\n"
    "     [Artikel].[LfArtikelNr],\n"
    "     [Lieferant].KURZNAME,\n"
    "     [Lieferschein].[Datum],\n"
    "     [Artikel].[himi_nr]\n"
    "From\n"
    "     [LSPosition] Inner Join\n"
    "     [Artikel] On  [Artikel].[IntArtikelNr] =  [LSPosition].[IntArtikelNr]\n"
    "    Left Join\n"
    "     [Lieferant] On  [Lieferant].[LieferantNr] =  [Artikel].[LieferantNr]\n"
    "    Inner Join\n"
    "     [Lieferschein] On  [Lieferschein].[LieferscheinNr] =\n"
    "             [LSPosition].[LieferscheinNr]\n"
    "Where\n"
    "     [LSPosition].[KundenNr] = {customer_nr}";

constexpr std::string_view rm_statement =
    "Select\n"
    "     [Rehamittel].REHANR,\n"
    "     [Rehamittel].WARENGRUPPENR,\n"
    "     [Rehamittel].KURZBEZEICHNUNG,\n"
    "     [Warengruppe].[Name],\n"
    "     [Rehamittel].BEZEICHNUNG1,\n"
    "     [Rehamittel].BEZEICHNUNG2,\n"
    "     [Rehamittel].EIGEN,\n"
    "     [Rehamittel].MODELL,\n"
    "     [Rehamittel].FAHRGNR,\n"
    "     [Rehamittel].SERIENNR,\n"
    "     [Rehamittel].REGISTERNUMMER,\n"
    "     [Rehamittel].[inventarnr],\n"
    "     REHASTATUS.BEZEICHNUNG\n"
    "From\n"
    "     [Rehamittel] Left Join\n"
    "     [Warengruppe] On  [Warengruppe].[WarengruppeNr] =\n"
    "             [Rehamittel].WARENGRUPPENR Inner Join\n"
    "     REHASTATUS On  REHASTATUS.STATUS =  [Rehamittel].STATUS\n"
    "Where\n"
    "    ( [Rehamittel].KUNDENNR = {customer_nr} And\n"
    "         [Rehamittel].STATUS = 1) Or\n"
    "    ( [Rehamittel].KUNDENNR = {customer_nr} And\n"
    "         [Rehamittel].STATUS = 6)";

constexpr std::string_view contact_person_statement =
    "Select\n"
    "     [Ansprech].NAME1,\n"
    "     [Ansprech].NAME2,\n"
    "     [Ansprech].EMAIL,\n"
    "     [Ansprech].PLZ,\n"
    "     [Ansprech].ORT,\n"
    "     [Ansprech].STRASSE,\n"
    "     [Ansprech].TELEFON1,\n"
    "     [Ansprech].TELEFON2,\n"
    "     [Ansprech].[AlternativRgEmpf],\n"
    "     [Ansprech].[Lieferanschrift],\n"
    "     [AnsprechpartnerPosition].[Bez]\n"
    "From\n"
    "     [Ansprech] Inner Join\n"
    "     [AnsprechpartnerPosition] On  [AnsprechpartnerPosition].[AnsprechPositionNr] =\n"
    "             [Ansprech].[AnsprechPositionNr]\n"
    "Where\n"
    "     [Ansprech].KENNUNG = 'KUN' And\n"
    "     [Ansprech].INTNR = {customer_nr}";

// The statement with every {customer_nr} replaced by the number.
sql::Statement for_customer(std::string_view statement, std::uint32_t customer_nr) {
    constexpr std::string_view placeholder = "{customer_nr}";
    const std::string number = std::to_string(customer_nr);
    std::string text;
    for (std::size_t from = 0;;) {
        const std::size_t at = statement.find(placeholder, from);
        text += statement.substr(from, at - from);
        if (at == std::string_view::npos) break;
        text += number;
        from = at + placeholder.size();
    }
    return {std::move(text)};
}

// The customer number from the body, the route's statement for it, every row as the record.
template <class R>
Result<std::vector<R>> rows_for_customer(std::string_view body, std::string_view statement) {
    ASSIGN_OR_RETURN(const std::uint32_t customer_nr, customer_number_of(body));
    ASSIGN_OR_RETURN(auto rows, sql::run(for_customer(statement, customer_nr)));
    return sql::rows_to<R>(rows);
}

}  // namespace

Result<std::string> customer_text(std::string_view body) {
    ASSIGN_OR_RETURN(const std::uint32_t customer_nr, customer_number_of(body));
    ASSIGN_OR_RETURN(auto rows, sql::run(for_customer(text_statement, customer_nr)));
    if (rows.empty()) return bad_request("Kunde nicht gefunden");
    const sql::Row& row = rows.front();
    if (row.empty() || !row.front()) return std::string();
    return std::move(*rows.front().front());
}

Result<std::vector<CustomerKeyResponse>> customer_key(std::string_view body) {
    return rows_for_customer<CustomerKeyResponse>(body, key_statement);
}

Result<std::vector<CustomerSalesKeyResponse>> customer_sales_key(std::string_view body) {
    return rows_for_customer<CustomerSalesKeyResponse>(body, sales_key_statement);
}

Result<std::vector<CustomerProcessesResponse>> customer_processes(std::string_view body) {
    return rows_for_customer<CustomerProcessesResponse>(body, processes_statement);
}

Result<std::vector<CustomerProductsResponse>> customer_products(std::string_view body) {
    return rows_for_customer<CustomerProductsResponse>(body, products_statement);
}

Result<std::vector<CustomerRmResponse>> customer_rm(std::string_view body) {
    return rows_for_customer<CustomerRmResponse>(body, rm_statement);
}

Result<std::vector<CustomerContactPersonResponse>> customer_contact_person(std::string_view body) {
    return rows_for_customer<CustomerContactPersonResponse>(body, contact_person_statement);
}

}  // namespace tessaro::handler
