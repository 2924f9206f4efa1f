#include "handler/aids/update_rm.hpp"

#include <string>
#include <utility>

#include "handler/aids/rm_master_data.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> update_rm(const UpdateRmRequest& request) {
    RETURN_IF_ERROR(check_product_group(request.product_group_number));
    ASSIGN_OR_RETURN(
        auto aids,
        sql::run(sql::Where().number("REHANR", request.reha_nr).statement("SELECT REHANR FROM Rehamittel WHERE ")));
    if (aids.empty()) return fail("Rehamittel nicht gefunden");

    sql::Columns set;
    master_columns(set, request, MasterRow::update);
    RETURN_IF_ERROR(sql::run(std::move(set).update("Rehamittel", sql::Where().number("REHANR", request.reha_nr))));
    return true;
}

}  // namespace tessaro::handler
