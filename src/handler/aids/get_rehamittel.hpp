#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// One search text and the numbers of an aid it may be.
struct RmRequest {
    std::string number;
    bool search_reha_nr;
    bool search_register_number;
    bool search_inventory_number;
};
TESSARO_RECORD(RmRequest, (number, search_reha_nr, search_register_number, search_inventory_number))

// An aid with its product group, status text and storage place.
struct RmResponse {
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
    std::optional<std::string> product_group_number;  // the column text
    std::optional<std::string> product_group_name;
    std::optional<std::uint32_t> status;
    std::optional<std::string> reha_status;
    std::optional<std::string> storage_place_description;
    std::optional<std::uint32_t> storage_place_number;
    std::optional<std::uint32_t> kt_nr;
    std::optional<bool> own;  // EIGEN is 1
    std::optional<std::uint32_t> customer_number;
};
TESSARO_RECORD(RmResponse,
               (reha_nr, short_description, description1, description2, model, fahrg_nr, serien_nr, sitzbreite,
                sonstiges, register_number, inventory_number, himi_nr, product_group_number, product_group_name, status,
                reha_status, storage_place_description, storage_place_number, kt_nr, own, customer_number))

// POST /get_rehamittel: the first aid found by aid number, register number or inventory number,
// tried in this order as far as switched on. No switch: 400; nothing found: 200 with
// "Rehamittel nicht gefunden"; a failing lookup ends the search with 500.
[[nodiscard]] Result<RmResponse> get_rehamittel(const RmRequest& request);

}  // namespace tessaro::handler
