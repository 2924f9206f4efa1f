#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// A new aid's master data.
struct InsertRmRequest {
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
};
TESSARO_RECORD(InsertRmRequest, (status, product_group_number, short_description, description1, description2, model,
                                 fahrg_nr, serien_nr, seat_width, build_year, register_number, branch_nr, himi_nr,
                                 description3, condition, new_value, inventory_number))

// POST /insert_rm: checks the product group, then, under the lock of the number range REHAMITTEL,
// creates the aid with the next aid number (1 when the range holds none) and advances the range,
// both in one transaction. Answers the new aid number.
[[nodiscard]] Result<std::uint32_t> insert_rm(const InsertRmRequest& request);

}  // namespace tessaro::handler
