#include "handler/aids/return_rm.hpp"

#include <array>
#include <string>
#include <utility>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<std::nullptr_t> return_rm(const RmReturnRequest& request) {
    namespace codes = sql::codes;
    ASSIGN_OR_RETURN(auto session, sql::Session::open());
    ASSIGN_OR_RETURN(auto cases, session.execute(sql::Where()
                                                     .number("f.FallVNr", request.fall_v_nr)
                                                     .statement("SELECT f.RehaNr FROM FallVersorgung f WHERE ")));
    if (cases.empty() || cases.front().empty() || !cases.front().front())
        return fail("Kein Rehamittel am Fall gefunden", 400);
    // The aid number goes into the statements only as the number read back from its column.
    ASSIGN_OR_RETURN(auto aid, sql::to_number(std::string_view(*cases.front().front())));

    sql::Columns status;
    status.number("status", codes::aid_status::returned);
    sql::Columns row;
    row.number("rehanr", aid).quoted("Datum", sql::now_text()).written("KTNR_V", sql::number_or_null(request.kt_nr));
    row.quoted("sonstiges", "Tausch/RücknahmeRes durch Velmo Auftrag " + sql::decimal(request.order_nr));
    row.number("vorgangsart", codes::vorgangsart::return_or_exchange).number("mitarbeiternr", request.employee_number);
    row.bound("inventarnr", sql::optional_param(request.inventory_number)).quoted("Belegart", codes::order_receipt);
    row.number("BelegNr", request.order_nr).number("BelegPos", 1u);
    const std::array<sql::Statement, 2> writes{{
        std::move(status).update("Rehamittel", sql::Where().number("REHANR", aid)),
        std::move(row).insert("REHABEWEGUNGEN"),
    }};
    RETURN_IF_ERROR(sql::write_in_transaction(session, writes));
    return nullptr;
}

}  // namespace tessaro::handler
