#include "handler/aids/update_rmauftrag.hpp"

#include <string>

#include "handler/shared/order_money.hpp"
#include "handler/shared/order_sums_lock.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

Result<std::nullptr_t> bind_aid_and_recompute(sql::Session& session, const UpdateRmAuftragRequest& request) {
    const std::string order = std::to_string(request.order_nr);

    std::string bind = "UPDATE Auftragsposition SET RehaNr = " + std::to_string(request.reha_nr) + ", RMSperre = 0";
    if (request.fall_v_nr) bind += ", FallVNr = " + std::to_string(*request.fall_v_nr);
    if (request.fall_v_type_nr) bind += ", FallVArtNr = " + std::to_string(*request.fall_v_type_nr);
    RETURN_IF_ERROR(session.execute({bind + " WHERE auftragnr = " + order}));
    if (request.himi_nr) {
        RETURN_IF_ERROR(session.execute({"UPDATE Auftragsposition SET himi_nr = ? WHERE auftragnr = " + order +
                                             " AND Leistungskennziffer IN (0, 2, 3, 8, 9)",
                                         {*request.himi_nr}}));
    }
    RETURN_IF_ERROR(session.execute({"UPDATE Auftragsposition SET FallVArtNr = 4, RMSperre = 1 WHERE auftragnr = " +
                                     order + " AND Leistungskennziffer = 12"}));

    ASSIGN_OR_RETURN(auto rows, session.execute({"SELECT GPreisBrutto, GPreisNetto, MWSt_VH0, Leistungskennziffer "
                                                 "FROM Auftragsposition WHERE Auftragsposition.AuftragNr = " +
                                                 order + " ORDER BY LfdNr ASC"}));
    ASSIGN_OR_RETURN(auto positions, sql::rows_to<RmSumsPosition>(rows));
    RETURN_IF_ERROR(session.execute({rm_order_sums_update(request.order_nr, rm_order_sums(positions))}));
    return nullptr;
}

}  // namespace

Result<std::nullptr_t> update_rmauftrag(const UpdateRmAuftragRequest& request) {
    return sql::with_table_locks({order_sums_table},
                                 [&](sql::Session& session) { return bind_aid_and_recompute(session, request); });
}

}  // namespace tessaro::handler
