#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// An aid's corrected master data: every member replaces its column (absent ones with NULL).
struct UpdateRmRequest {
    std::uint32_t status;
    std::optional<std::string> product_group_number;
    std::optional<std::string> short_description;
    std::optional<std::string> description1;
    std::optional<std::string> description2;
    std::optional<std::string> model;
    std::optional<std::string> fahrg_nr;
    std::optional<std::string> serien_nr;
    std::optional<std::string> seat_width;
    std::optional<std::string> build_year;
    std::optional<std::string> register_number;
    std::optional<std::uint32_t> branch_nr;
    std::optional<std::string> himi_nr;
    std::optional<std::string> description3;
    std::optional<std::uint32_t> condition;
    std::optional<std::uint32_t> new_value;
    std::optional<std::string> inventory_number;
    std::uint32_t reha_nr;
};
TESSARO_RECORD_DOC(
    UpdateRmRequest,
    "An aid's corrected master data: every member replaces its column, an absent one with NULL. Number, creation "
    "date, ownership, payer type, storage place and customer stay.",
    (status, "Status (`Rehamittel.STATUS`; for example 2 in store)."),
    (product_group_number, "Product group as text (`Rehamittel.WARENGRUPPENR`); it must exist in `Warengruppe`."),
    (short_description, "Short name: `Rehamittel.KURZBEZEICHNUNG`."),
    (description1, "First description line: `Rehamittel.BEZEICHNUNG1`."),
    (description2, "Second description line: `Rehamittel.BEZEICHNUNG2`."), (model, "Model: `Rehamittel.MODELL`."),
    (fahrg_nr, "Chassis number (Fahrgestellnummer): `Rehamittel.FAHRGNR`."),
    (serien_nr, "Serial number: `Rehamittel.SERIENNR`."),
    (seat_width, "Seat width as text (for example `46 cm`): `Rehamittel.SITZBREITE`."),
    (build_year, "Year of manufacture as text (for example `2023`): `Rehamittel.BAUJAHR`."),
    (register_number, "Register number: `Rehamittel.REGISTERNUMMER`."), (branch_nr, "Branch: `Rehamittel.FILIALENR`."),
    (himi_nr, "Number in the aid catalogue (Hilfsmittelnummer): `Rehamittel.HIMI_NR`."),
    (description3, "Third description line: `Rehamittel.Bezeichnung3`."),
    (condition, "Condition code: `Rehamittel.zustand`."),
    (new_value, "Value when new, whole euros: `Rehamittel.neuwert`."),
    (inventory_number, "Inventory number: `Rehamittel.inventarnr`."),
    (reha_nr, "The aid to change: `Rehamittel.REHANR`; it must exist."))

// POST /update_rm: checks the product group, then the aid (500 "Warengruppe nicht gefunden",
// "Rehamittel nicht gefunden"), then writes all master-data columns; number, creation date,
// ownership, payer type, storage place and customer stay. Answers true.
[[nodiscard]] Result<bool> update_rm(const UpdateRmRequest& request);

}  // namespace tessaro::handler
