/*
 * Declares the lookup of a single aid by one text that may be any of three kinds of number. The
 * request carries the text once and a switch for each kind, and the lookup runs one statement per
 * enabled switch until one returns a row. The response joins the aid with its product group,
 * status and storage place, whose members stay empty when the joined row does not exist.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// One search text and the numbers of an aid it may be.
struct RmRequest {
    // Bound unchanged as the parameter of each search that runs, so the same text is compared with
    // a different column each time.
    std::string number;
    // Tried first. With this switch on, a text such as A12 fails the statement, and the error ends
    // the lookup even if another switch is on, so set it only for text that spells a number.
    bool search_reha_nr;
    // Reached only when the aid number search is off or found nothing. With the text 77 and all
    // switches on, an aid numbered 77 hides another aid whose register number is 77.
    bool search_register_number;
    // Tried last, after the enabled searches before it have returned no row.
    bool search_inventory_number;
};
TESSARO_RECORD_DOC(
    RmRequest,
    "One search text and the numbers of an aid it may be; all four members required, at least one switch true. The "
    "searches run in the order aid number, register number, inventory number, and the first that finds an aid "
    "answers.",
    (number, "The search text: an aid number, a register number or an inventory number."),
    (search_reha_nr,
     "Try `number` as the aid number `Rehamittel.REHANR` (a number that is not an integer makes "
     "this search fail with 500)."),
    (search_register_number, "Try `number` as the register number `Rehamittel.REGISTERNUMMER` (compared as text)."),
    (search_inventory_number, "Try `number` as the inventory number `Rehamittel.inventarnr` (compared as text)."))

// An aid with its product group, status text and storage place.
struct RmResponse {
    // The members from here on stand in the order of the select list in get_rehamittel; insert a
    // new column at the same position in both.
    std::optional<std::uint32_t> reha_nr;
    std::optional<std::string> short_description;
    std::optional<std::string> description1;
    std::optional<std::string> description2;
    std::optional<std::string> model;
    std::optional<std::string> fahrg_nr;
    std::optional<std::string> serien_nr;
    std::optional<std::string> sitzbreite;
    std::optional<std::string> sonstiges;
    std::optional<std::string> register_number;
    std::optional<std::string> inventory_number;
    std::optional<std::string> himi_nr;
    // Taken from the joined product group and not from the aid, so a group number without a
    // Warengruppe row shows up as empty here.
    std::optional<std::string> product_group_number;  // the column text
    std::optional<std::string> product_group_name;
    // Comes from the aid's own row, so it can be set while reha_status, which needs a matching
    // REHASTATUS row, is empty.
    std::optional<std::uint32_t> status;
    std::optional<std::string> reha_status;
    // Empty together with storage_place_number when the join finds no storage place, because both
    // are read from Lagerort.
    std::optional<std::string> storage_place_description;
    std::optional<std::uint32_t> storage_place_number;
    std::optional<std::uint32_t> kt_nr;
    // Has three states: a NULL column stays empty and must not be read as false.
    std::optional<bool> own;  // EIGEN is 1
    std::optional<std::uint32_t> customer_number;
};
TESSARO_RECORD_DOC(
    RmResponse,
    "A rehabilitation aid (Rehamittel: a wheelchair, walker, bed and the like that the store owns or manages and "
    "lends out) with its product group, status text and storage place; texts are the columns' texts, null for NULL.",
    (reha_nr, "Aid number: `Rehamittel.REHANR`."), (short_description, "Short name: `Rehamittel.KURZBEZEICHNUNG`."),
    (description1, "First description line: `Rehamittel.BEZEICHNUNG1`."),
    (description2, "Second description line: `Rehamittel.BEZEICHNUNG2`."), (model, "Model: `Rehamittel.MODELL`."),
    (fahrg_nr, "Chassis number (Fahrgestellnummer): `Rehamittel.FAHRGNR`."),
    (serien_nr, "Serial number: `Rehamittel.SERIENNR`."),
    (sitzbreite, "Seat width as text (for example `46 cm`): `Rehamittel.SITZBREITE`."),
    (sonstiges, "Other notes: `Rehamittel.SONSTIGES`."),
    (register_number, "Register number: `Rehamittel.REGISTERNUMMER`."),
    (inventory_number, "Inventory number: `Rehamittel.inventarnr`."),
    (himi_nr, "Number in the aid catalogue (Hilfsmittelnummer): `Rehamittel.HIMI_NR`."),
    (product_group_number,
     "Product group as the column's text: `Warengruppe.WarengruppeNr`; null when the aid's "
     "group does not exist."),
    (product_group_name, "Name of the product group: `Warengruppe.Name`."),
    (status,
     "Status of the aid (`Rehamittel.STATUS`; for example 1 at a customer, 2 in store, 5 handed out "
     "against an order, 6 returned); its text is `reha_status`."),
    (reha_status, "Name of the status: `REHASTATUS.BEZEICHNUNG`."),
    (storage_place_description, "Name of the storage place: `Lagerort.Bez`."),
    (storage_place_number, "Storage place: `Lagerort.LagerortNr`."),
    (kt_nr, "Payer the aid belongs to: `Rehamittel.KTNR` (a `Kostentraeger.KTNr`)."),
    (own, "The store's own aid: true when `Rehamittel.EIGEN` is 1, false for another value, null for NULL."),
    (customer_number, "Customer who holds the aid: `Rehamittel.KUNDENNR`."))

// POST /get_rehamittel: the first aid found by aid number, register number or inventory number,
// tried in this order as far as switched on. No switch: 400; nothing found: 200 with
// "Rehamittel nicht gefunden"; a failing lookup ends the search with 500.
[[nodiscard]] Result<RmResponse> get_rehamittel(const RmRequest& request);

}  // namespace tessaro::handler
