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
TESSARO_RECORD(UpdateRmRequest, (status, product_group_number, short_description, description1, description2, model,
                                 fahrg_nr, serien_nr, seat_width, build_year, register_number, branch_nr, himi_nr,
                                 description3, condition, new_value, inventory_number, reha_nr))

// POST /update_rm: checks the product group, then the aid (500 "Warengruppe nicht gefunden",
// "Rehamittel nicht gefunden"), then writes all master-data columns; number, creation date,
// ownership, payer type, storage place and customer stay. Answers true.
[[nodiscard]] Result<bool> update_rm(const UpdateRmRequest& request);

}  // namespace tessaro::handler
