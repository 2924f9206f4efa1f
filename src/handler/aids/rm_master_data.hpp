// The master data of an aid, shared by /insert_rm and /update_rm: the members of both request
// records, their check of the product group and their columns in statements.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

// The product group must exist: 500 "Warengruppe nicht gefunden" when it does not or is absent.
[[nodiscard]] Result<void> check_product_group(const std::optional<std::string>& product_group_number);

// The aid's columns, in the order in which both routes write them: texts bound (absent members
// NULL), numbers written (absent ones NULL). An insert names EIGEN (1: the store's own aid) after
// BEZEICHNUNG2.
enum class MasterRow { update, insert };
template <class MasterData>
void master_columns(sql::Columns& columns, const MasterData& aid, MasterRow row) {
    using sql::optional_param;
    columns.bound("WARENGRUPPENR", optional_param(aid.product_group_number));
    columns.bound("KURZBEZEICHNUNG", optional_param(aid.short_description));
    columns.bound("BEZEICHNUNG1", optional_param(aid.description1));
    columns.bound("BEZEICHNUNG2", optional_param(aid.description2));
    if (row == MasterRow::insert) columns.written("EIGEN", "1");
    columns.bound("MODELL", optional_param(aid.model)).bound("FAHRGNR", optional_param(aid.fahrg_nr));
    columns.bound("SERIENNR", optional_param(aid.serien_nr)).bound("SITZBREITE", optional_param(aid.seat_width));
    columns.bound("BAUJAHR", optional_param(aid.build_year)).number("STATUS", aid.status);
    columns.bound("REGISTERNUMMER", optional_param(aid.register_number));
    columns.written("FILIALENR", sql::number_or_null(aid.branch_nr)).bound("HIMI_NR", optional_param(aid.himi_nr));
    columns.bound("Bezeichnung3", optional_param(aid.description3));
    columns.written("zustand", sql::number_or_null(aid.condition));
    columns.written("neuwert", sql::number_or_null(aid.new_value));
    columns.bound("inventarnr", optional_param(aid.inventory_number));
}

}  // namespace tessaro::handler
