#include "handler/processes/recalculate_statutory_extra_payment.hpp"

#include <string>

#include "handler/shared/order_money.hpp"
#include "handler/shared/order_sums_lock.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

Result<bool> recalculate(sql::Session& session, std::uint32_t order_nr) {
    ASSIGN_OR_RETURN(auto rows, session.execute(sql::Where()
                                                    .number("Auftragsposition.AuftragNr", order_nr)
                                                    .statement("SELECT AUPosition, Zuzahlung, GPreisBrutto, MWSt_Satz, "
                                                               "MWSt_VH0 FROM Auftragsposition WHERE ",
                                                               " ORDER BY LfdNr ASC")));
    ASSIGN_OR_RETURN(auto positions, sql::rows_to<CopaymentPosition>(rows));
    for (const auto& position : positions) {
        if (!position.position)
            return internal("Auftrag " + std::to_string(order_nr) + " hat eine Position ohne Positionsnummer");
    }

    const Copayment copayment = statutory_copayment(positions);
    for (const auto& write : copayment.writes)
        RETURN_IF_ERROR(session.execute(copayment_position_update(order_nr, write)));
    RETURN_IF_ERROR(session.execute(copayment_totals_update(order_nr, copayment.totals)));
    return true;
}

}  // namespace

Result<bool> recalculate_statutory_extra_payment(const RecalculateStatutoryExtraPaymentRequest& request) {
    return sql::with_table_locks({order_sums_table},
                                 [&](sql::Session& session) { return recalculate(session, request.order_nr); });
}

}  // namespace tessaro::handler
