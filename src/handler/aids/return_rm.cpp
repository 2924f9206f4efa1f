#include "handler/aids/return_rm.hpp"

#include <array>
#include <string>
#include <utility>

#include "handler/aids/write_in_transaction.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::nullptr_t> return_rm(const RmReturnRequest& request) {
    ASSIGN_OR_RETURN(auto session, sql::Session::open());
    ASSIGN_OR_RETURN(auto cases, session.execute({"SELECT f.RehaNr FROM FallVersorgung f WHERE f.FallVNr = " +
                                                  std::to_string(request.fall_v_nr)}));
    if (cases.empty() || cases.front().empty() || !cases.front().front())
        return fail("Kein Rehamittel am Fall gefunden", 400);
    // The aid number goes into the statements only as the number read back from its column.
    ASSIGN_OR_RETURN(auto aid, sql::to_number(std::string_view(*cases.front().front())));
    const std::string reha_nr = std::to_string(aid);
    const std::string order = std::to_string(request.order_nr);

    const std::array<sql::Statement, 2> writes{{
        {"UPDATE Rehamittel SET status = 6 WHERE REHANR = " + reha_nr},
        {"INSERT INTO REHABEWEGUNGEN (rehanr, Datum, KTNR_V, sonstiges, vorgangsart, mitarbeiternr, inventarnr, "
         "Belegart, BelegNr, BelegPos) VALUES (" +
             reha_nr + ", '" + sql::now_text() + "', " + number_or_null(request.kt_nr) +
             ", 'Tausch/RücknahmeRes durch Velmo Auftrag " + order + "', 4, " +
             std::to_string(request.employee_number) + ", ?, 'AU', " + order + ", 1)",
         {sql::optional_param(request.inventory_number)}},
    }};
    RETURN_IF_ERROR(write_in_transaction(session, writes));
    return nullptr;
}

}  // namespace tessaro::handler
