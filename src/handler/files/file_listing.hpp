// The documents of one owner: the records and statements of /files/customer, /files/process,
// /files/order and /files/rm.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

// One StammdatenDateien row, every column as the database gives its text.
struct FileCustomerResponse {
    std::optional<std::string> base_data_file_nr;
    std::optional<std::string> identifier;
    std::optional<std::string> int_nr;
    std::optional<std::string> employee_nr;
    std::optional<std::string> filename;
    std::optional<std::string> date;
    std::optional<std::string> desc;
    std::optional<std::string> save_filename;
};
TESSARO_RECORD_DOC(
    FileCustomerResponse,
    "A filed document: one row of `StammdatenDateien`, every column as the database gives its text, null for NULL.",
    (base_data_file_nr, "File number: `StammdatenDateien.StammDatenDateiNr` (the body of `/files/download`)."),
    (identifier, "Owner kind (`KUN` customer, `VOR` process, `AUF` order, `RMV` aid): `StammdatenDateien.Kennung`."),
    (int_nr, "Number of the owner: `StammdatenDateien.IntNr`."),
    (employee_nr, "Employee who filed it: `StammdatenDateien.MitarbeiterNr`."),
    (filename, "File name as given when filed: `StammdatenDateien.Dateiname`."),
    (date, "Time of filing (the server's local time): `StammdatenDateien.Datum`, text `YYYY-MM-DD HH:MM:SS`."),
    (desc, "Description: `StammdatenDateien.Beschreibung`."),
    (save_filename,
     "Name in the store: the file number, a point and the extension: "
     "`StammdatenDateien.SaveDateiname`."))
using FileOrderResponse = FileCustomerResponse;
using FileRmResponse = FileCustomerResponse;

// A process document with the customer of its process.
struct FileProcessResponse {
    std::optional<std::string> base_data_file_nr;
    std::optional<std::string> identifier;
    std::optional<std::string> int_nr;
    std::optional<std::string> employee_nr;
    std::optional<std::string> filename;
    std::optional<std::string> date;
    std::optional<std::string> desc;
    std::optional<std::string> save_filename;
    std::optional<std::string> customer_nr;
};
TESSARO_RECORD_DOC(
    FileProcessResponse,
    "A document filed for a process (owner kind `VOR`), with the customer of the process; every column as the "
    "database gives its text, null for NULL.",
    (base_data_file_nr, "File number: `StammdatenDateien.StammDatenDateiNr` (the body of `/files/download`)."),
    (identifier, "Owner kind, here `VOR`: `StammdatenDateien.Kennung`."),
    (int_nr, "The process: `StammdatenDateien.IntNr`."),
    (employee_nr, "Employee who filed it: `StammdatenDateien.MitarbeiterNr`."),
    (filename, "File name as given when filed: `StammdatenDateien.Dateiname`."),
    (date, "Time of filing (the server's local time): `StammdatenDateien.Datum`, text `YYYY-MM-DD HH:MM:SS`."),
    (desc, "Description: `StammdatenDateien.Beschreibung`."),
    (save_filename,
     "Name in the store: the file number, a point and the extension: "
     "`StammdatenDateien.SaveDateiname`."),
    (customer_nr, "Customer of the process: `Vorgang.KundenNr`."))

namespace files {

// The body as an owner number (unsigned 32-bit, decimal); 400 "Ungültige Kundennummer <body>".
[[nodiscard]] Result<std::uint32_t> owner_number(std::string_view body);

// The rows of one owner kind (sql::codes::documents) with IntNr = number.
sql::Statement documents_of_owner(std::string_view kennung, std::uint32_t number);
// The documents of kind `kennung` whose owner, in `owner_column`, is `number`.
sql::Where of_owner(std::string_view kennung, std::string_view owner_column, std::uint32_t number);

// Runs a listing statement and maps every row in the database's order.
template <class R>
[[nodiscard]] Result<std::vector<R>> list_documents(const sql::Statement& statement) {
    ASSIGN_OR_RETURN(auto rows, sql::run(statement));
    return sql::rows_to<R>(rows);
}

}  // namespace files
}  // namespace tessaro::handler
