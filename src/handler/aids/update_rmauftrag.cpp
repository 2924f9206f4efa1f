#include "handler/aids/update_rmauftrag.hpp"

#include <string>

#include "handler/shared/order_money.hpp"
#include "handler/shared/order_sums_lock.hpp"
#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

Result<std::nullptr_t> bind_aid_and_recompute(sql::Session& session, const UpdateRmAuftragRequest& request) {
    namespace codes = sql::codes;
    const auto of_order = [&] { return sql::Where().number("auftragnr", request.order_nr); };

    sql::Columns bind;
    bind.number("RehaNr", request.reha_nr).written("RMSperre", "0");
    bind.number("FallVNr", request.fall_v_nr).number("FallVArtNr", request.fall_v_type_nr);
    RETURN_IF_ERROR(session.execute(std::move(bind).update("Auftragsposition", of_order())));
    if (request.himi_nr) {
        sql::Columns set;
        set.bound("himi_nr", *request.himi_nr);
        RETURN_IF_ERROR(session.execute(std::move(set).update(
            "Auftragsposition",
            of_order().in("Leistungskennziffer", codes::leistungskennziffer::with_aid_catalogue_number))));
    }
    sql::Columns rental;
    rental.number("FallVArtNr", codes::fall_v_art::rental).written("RMSperre", "1");
    RETURN_IF_ERROR(session.execute(std::move(rental).update(
        "Auftragsposition", of_order().number("Leistungskennziffer", codes::leistungskennziffer::rental))));

    ASSIGN_OR_RETURN(auto rows, session.execute(sql::Where()
                                                    .number("Auftragsposition.AuftragNr", request.order_nr)
                                                    .statement("SELECT GPreisBrutto, GPreisNetto, MWSt_VH0, "
                                                               "Leistungskennziffer FROM Auftragsposition WHERE ",
                                                               " ORDER BY LfdNr ASC")));
    ASSIGN_OR_RETURN(auto positions, sql::rows_to<RmSumsPosition>(rows));
    RETURN_IF_ERROR(session.execute(rm_order_sums_update(request.order_nr, rm_order_sums(positions))));
    return nullptr;
}

}  // namespace

Result<std::nullptr_t> update_rmauftrag(const UpdateRmAuftragRequest& request) {
    return sql::with_table_locks({order_sums_table},
                                 [&](sql::Session& session) { return bind_aid_and_recompute(session, request); });
}

}  // namespace tessaro::handler
