// The master data of an aid, shared by /insert_rm and /update_rm: the members of both request
// records, their check of the product group and their values in statements.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

// The product group must exist: 500 "Warengruppe nicht gefunden" when it does not or is absent.
[[nodiscard]] Result<void> check_product_group(const std::optional<std::string>& product_group_number);

// The text members as parameters, in the order in which both routes write their columns:
// WARENGRUPPENR, KURZBEZEICHNUNG, BEZEICHNUNG1, BEZEICHNUNG2, MODELL, FAHRGNR, SERIENNR, SITZBREITE,
// BAUJAHR, REGISTERNUMMER, HIMI_NR, Bezeichnung3, inventarnr. Absent members are NULL.
template <class MasterData>
std::vector<sql::Param> master_text_params(const MasterData& aid) {
    return {sql::optional_param(aid.product_group_number),
            sql::optional_param(aid.short_description),
            sql::optional_param(aid.description1),
            sql::optional_param(aid.description2),
            sql::optional_param(aid.model),
            sql::optional_param(aid.fahrg_nr),
            sql::optional_param(aid.serien_nr),
            sql::optional_param(aid.seat_width),
            sql::optional_param(aid.build_year),
            sql::optional_param(aid.register_number),
            sql::optional_param(aid.himi_nr),
            sql::optional_param(aid.description3),
            sql::optional_param(aid.inventory_number)};
}

}  // namespace tessaro::handler
