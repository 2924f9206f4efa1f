#include "handler/aids/update_rm.hpp"

#include <string>
#include <utility>

#include "handler/aids/rm_master_data.hpp"
#include "handler/aids/write_in_transaction.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> update_rm(const UpdateRmRequest& request) {
    RETURN_IF_ERROR(check_product_group(request.product_group_number));
    const std::string reha_nr = std::to_string(request.reha_nr);
    ASSIGN_OR_RETURN(auto aids, sql::run({"SELECT REHANR FROM Rehamittel WHERE REHANR = " + reha_nr}));
    if (aids.empty()) return fail("Rehamittel nicht gefunden");

    RETURN_IF_ERROR(sql::run(
        {"UPDATE Rehamittel SET WARENGRUPPENR = ?, KURZBEZEICHNUNG = ?, BEZEICHNUNG1 = ?, BEZEICHNUNG2 = ?, "
         "MODELL = ?, FAHRGNR = ?, SERIENNR = ?, SITZBREITE = ?, BAUJAHR = ?, STATUS = " +
             std::to_string(request.status) + ", REGISTERNUMMER = ?, FILIALENR = " + number_or_null(request.branch_nr) +
             ", HIMI_NR = ?, Bezeichnung3 = ?, zustand = " + number_or_null(request.condition) +
             ", neuwert = " + number_or_null(request.new_value) + ", inventarnr = ? WHERE REHANR = " + reha_nr,
         master_text_params(request)}));
    return true;
}

}  // namespace tessaro::handler
