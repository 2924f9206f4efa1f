// The records that hang off one customer, read by the customer number as plain-text body:
// one family of routes, each one fixed SELECT whose columns fill its record in order.
// Every member is the column's text, or null for NULL.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "handler/people/customer_number.hpp"
#include "json/record.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

struct CustomerKeyResponse {
    std::optional<std::string> number;
    std::optional<std::string> description;
};
TESSARO_RECORD_DOC(CustomerKeyResponse, "A customer key assigned to the customer; the columns' texts, null for NULL.",
                   (number, "Key number: `KundenSchluessel.KundenSchlNr`."),
                   (description, "Name of the key: `KundenSchluessel.Bez`."))

struct CustomerSalesKeyResponse {
    std::optional<std::string> date;
    std::optional<std::string> action_number;
    std::optional<std::string> description;
    std::optional<std::string> employee_number;
    std::optional<std::string> employee_name;
};
TESSARO_RECORD_DOC(
    CustomerSalesKeyResponse,
    "A sales action (Vertriebsaktion) the customer took part in, with the employee; the columns' texts, null for "
    "NULL.",
    (date, "Date of the customer's part: `ZKdVertriebsAktionen.Datum`, text `YYYY-MM-DD HH:MM:SS`."),
    (action_number, "Number of the action: `VertriebsAktionen.VertriebsAktionNr`."),
    (description, "Name of the action: `VertriebsAktionen.Bez`."),
    (employee_number, "Employee who entered it: `ZKdVertriebsAktionen.MitarbeiterNr`."),
    (employee_name, "Login name of that employee: `Mitarbeiter.NAME`."))

struct CustomerProcessesResponse {
    std::optional<std::string> date;
    std::optional<std::string> process_nr;
    std::optional<std::string> problem;
    std::optional<std::string> agreement;
    std::optional<std::string> process_type;
    std::optional<std::string> process_type_desc;
    std::optional<std::string> supply_type_nr;
    std::optional<std::string> supply_type_desc;
    std::optional<std::string> process_control_number;
    std::optional<std::string> process_control_desc;
    std::optional<std::string> additional_text;
};
TESSARO_RECORD_DOC(
    CustomerProcessesResponse,
    "A process of the customer with the names of its type, supply type and process control; the columns' texts, "
    "null for NULL.",
    (date, "Date of the process: `Vorgang.Datum`, text `YYYY-MM-DD HH:MM:SS`."),
    (process_nr, "Process number: `Vorgang.VorgangNr`."), (problem, "The customer's problem: `Vorgang.Problem`."),
    (agreement, "What was agreed: `Vorgang.Vereinbarung`."), (process_type, "Process type: `Vorgang.Vorgangsart`."),
    (process_type_desc, "Name of the process type: `Vorgangsarten.Bezeichnung`."),
    (supply_type_nr, "Supply type: `Vorgang.versorgungsartnr`."),
    (supply_type_desc, "Name of the supply type: `Versorgungsart.bez`."),
    (process_control_number, "Process-control number: `Vorgang.VOSteuerNr`."),
    (process_control_desc, "Name of the process control: `VorgangsSteuer.Bez`."),
    (additional_text, "Additional text (lines separated by CR LF): `Vorgang.Zusatztext`."))

struct CustomerProductsResponse {
    std::optional<std::string> customer_nr;
    std::optional<std::string> process_nr;
    std::optional<std::string> order_nr;
    std::optional<std::string> product_group_nr;
    std::optional<std::string> product_nr;
    std::optional<std::string> short_desc;
    std::optional<std::string> desc1;
    std::optional<std::string> desc2;
    std::optional<std::string> desc3;
    std::optional<std::string> property1;
    std::optional<std::string> property2;
    std::optional<std::string> property3;
    std::optional<std::string> ean;
    std::optional<std::string> pzn;
    std::optional<std::string> lf_article_nr;
    std::optional<std::string> short_name;
    std::optional<std::string> date;
    std::optional<std::string> himi_nr;
};
TESSARO_RECORD_DOC(
    CustomerProductsResponse,
    "An article delivered to the customer (a delivery-note position) with the article's master data; the columns' "
    "texts, null for NULL.",
    (customer_nr, "Customer number: `LSPosition.KundenNr`."),
    (process_nr, "Process of the delivery: `LSPosition.VorgangNr`."),
    (order_nr, "Order of the delivery: `LSPosition.AuftragNr`."),
    (product_group_nr, "Product group of the article: `Artikel.WarengruppeNr`."),
    (product_nr, "Article number within the product group: `Artikel.ArtikelNr`."),
    (short_desc, "Short name of the article: `Artikel.KurzBez`."), (desc1, "First description line: `Artikel.Bez1`."),
    (desc2, "Second description line: `Artikel.Bez2`."), (desc3, "Third description line: `Artikel.Bez3`."),
    (property1, "First property (for example a size): `Artikel.Eigenschaft1`."),
    (property2, "Second property: `Artikel.Eigenschaft2`."), (property3, "Third property: `Artikel.Eigenschaft3`."),
    (ean, "EAN barcode: `Artikel.EAN`."), (pzn, "Pharmacy central number (PZN): `Artikel.PharmaZentralNummer`."),
    (lf_article_nr, "The supplier's article number: `Artikel.LfArtikelNr`."),
    (short_name, "Short name of the supplier: `Lieferant.KURZNAME`; null without supplier."),
    (date, "Date of the delivery note: `Lieferschein.Datum`, text `YYYY-MM-DD HH:MM:SS`."),
    (himi_nr, "Number in the aid catalogue (Hilfsmittelnummer): `Artikel.himi_nr`."))

struct CustomerRmResponse {
    std::optional<std::string> reha_nr;
    std::optional<std::string> product_group_nr;
    std::optional<std::string> short_desc;
    std::optional<std::string> product_group_name;
    std::optional<std::string> desc1;
    std::optional<std::string> desc2;
    std::optional<std::string> own;
    std::optional<std::string> model;
    std::optional<std::string> fahrgnr;
    std::optional<std::string> serial_nr;
    std::optional<std::string> register_nr;
    std::optional<std::string> inventory_nr;
    std::optional<std::string> reha_status_desc;
};
TESSARO_RECORD_DOC(
    CustomerRmResponse,
    "An aid the customer holds (status 1) or that is reserved for exchange (status 6); the columns' texts, null "
    "for NULL.",
    (reha_nr, "Aid number: `Rehamittel.REHANR`."), (product_group_nr, "Product group: `Rehamittel.WARENGRUPPENR`."),
    (short_desc, "Short name of the aid: `Rehamittel.KURZBEZEICHNUNG`."),
    (product_group_name, "Name of the product group: `Warengruppe.Name`."),
    (desc1, "First description line: `Rehamittel.BEZEICHNUNG1`."),
    (desc2, "Second description line: `Rehamittel.BEZEICHNUNG2`."),
    (own, "The store's own aid, `1` yes, else no: `Rehamittel.EIGEN`."), (model, "Model: `Rehamittel.MODELL`."),
    (fahrgnr, "Chassis number: `Rehamittel.FAHRGNR`."), (serial_nr, "Serial number: `Rehamittel.SERIENNR`."),
    (register_nr, "Register number: `Rehamittel.REGISTERNUMMER`."),
    (inventory_nr, "Inventory number: `Rehamittel.inventarnr`."),
    (reha_status_desc, "Name of the aid's status: `REHASTATUS.BEZEICHNUNG`."))

struct CustomerContactPersonResponse {
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> email;
    std::optional<std::string> plz;
    std::optional<std::string> place;
    std::optional<std::string> street;
    std::optional<std::string> phone1;
    std::optional<std::string> phone2;
    std::optional<std::string> alternate_receiver;
    std::optional<std::string> delivery_address;
    std::optional<std::string> description;
};
TESSARO_RECORD_DOC(
    CustomerContactPersonResponse,
    "A contact person of the customer (`Ansprech`, owner kind `KUN`) with their position; the columns' texts, null "
    "for NULL.",
    (name1, "Surname: `Ansprech.NAME1`."), (name2, "First name: `Ansprech.NAME2`."),
    (email, "E-mail address: `Ansprech.EMAIL`."), (plz, "Postal code: `Ansprech.PLZ`."),
    (place, "Town: `Ansprech.ORT`."), (street, "Street and house number: `Ansprech.STRASSE`."),
    (phone1, "First telephone number: `Ansprech.TELEFON1`."), (phone2, "Second telephone number: `Ansprech.TELEFON2`."),
    (alternate_receiver, "Alternative invoice recipient, `1` yes: `Ansprech.AlternativRgEmpf`."),
    (delivery_address, "Delivery address, `1` yes: `Ansprech.Lieferanschrift`."),
    (description, "The contact person's position (for example daughter, carer): `AnsprechpartnerPosition.Bez`."))

// The statement, with {customer_nr} where the parsed number goes, for one customer.
[[nodiscard]] sql::Statement for_customer(std::string_view statement, std::uint32_t customer_nr);

// The customer number from the body, the route's statement for it, every row as the record.
template <class R>
[[nodiscard]] Result<std::vector<R>> rows_for_customer(std::string_view body, std::string_view statement) {
    ASSIGN_OR_RETURN(const std::uint32_t customer_nr, customer_number_of(body));
    ASSIGN_OR_RETURN(auto rows, sql::run(for_customer(statement, customer_nr)));
    return sql::rows_to<R>(rows);
}

// The routes, each in its own file named after it. Each body is the customer number (see
// customer_number_of: 400 "Ungültige Kundennummer ...").

// POST /customer/text: the customer's free text ("" when NULL); 400 "Kunde nicht gefunden".
[[nodiscard]] Result<std::string> customer_text(std::string_view body);
// POST /customer/key: the customer's keys.
[[nodiscard]] Result<std::vector<CustomerKeyResponse>> customer_key(std::string_view body);
// POST /customer/sales_key: the sales actions the customer took part in, with the employee.
[[nodiscard]] Result<std::vector<CustomerSalesKeyResponse>> customer_sales_key(std::string_view body);
// POST /customer/processes: the customer's processes, newest first.
[[nodiscard]] Result<std::vector<CustomerProcessesResponse>> customer_processes(std::string_view body);
// POST /customer/products: the articles delivered to the customer.
[[nodiscard]] Result<std::vector<CustomerProductsResponse>> customer_products(std::string_view body);
// POST /customer/rm: the aids the customer holds (status 1) or that are reserved for exchange (6).
[[nodiscard]] Result<std::vector<CustomerRmResponse>> customer_rm(std::string_view body);
// POST /customer/contact_person: the customer's contact persons with their position.
[[nodiscard]] Result<std::vector<CustomerContactPersonResponse>> customer_contact_person(std::string_view body);

}  // namespace tessaro::handler
