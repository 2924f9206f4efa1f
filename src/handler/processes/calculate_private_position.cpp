#include "handler/processes/calculate_private_position.hpp"

#include <cmath>
#include <string>

#include "handler/shared/order_money.hpp"
#include "handler/shared/order_sums_lock.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The price, in shortest form, in the four private-payment columns of the position; every other
// price of it 0 and its co-payment kind NULL.
sql::Statement private_price_update(std::uint32_t order_nr, const UpdatePosition& update) {
    const std::string price = sql::shortest(update.private_price);
    return {"UPDATE AuftragsPosition SET WirtZuzahlung=" + price + ", EWirtZuzahlung=" + price +
            ", WirtZuzahlungVorb=" + price + ", EWirtZuzahlungVorb=" + price +
            ",EPreisBrutto=0, EPreisBruttoRabatt=0, EPreisNetto=0, EPreisNettoRabatt=0,GPreisBrutto=0, "
            "GPreisBruttoRabatt=0, GPreisBruttoRabattZuSchlag=0, GPreisBruttoRabattZuZahl=0,GPreisNetto=0, "
            "GPreisNettoRabatt=0, GPreisNettoRabattZuSchlag=0, GPreisNettoRabattZuZahl=0,Zuzahlung=0, "
            "ZuzahlungNetto=0, ZuzahlungArt=NULL WHERE AuftragNr=" +
            std::to_string(order_nr) + " AND AUPosition=" + std::to_string(update.position)};
}

Result<bool> price_and_total(sql::Session& session, const CalculatePrivatePositionRequest& request) {
    const std::string order = std::to_string(request.order_nr);
    for (const auto& update : request.updates)
        RETURN_IF_ERROR(session.execute(private_price_update(request.order_nr, update)));
    // In running-number order: single-precision sums depend on the order of the additions.
    ASSIGN_OR_RETURN(auto rows, session.execute({"SELECT GPreisNetto, GPreisBrutto, TZ, DB1, MWSt_VH0 FROM "
                                                 "AuftragsPosition WHERE AuftragNr=" +
                                                 order + " ORDER BY LfdNr ASC"}));
    ASSIGN_OR_RETURN(auto positions, sql::rows_to<PrivateTotalsPosition>(rows));
    RETURN_IF_ERROR(session.execute({private_totals_update(request.order_nr, private_totals(positions))}));
    return true;
}

}  // namespace

Result<bool> calculate_private_position(const CalculatePrivatePositionRequest& request) {
    for (const auto& update : request.updates) {
        if (!std::isfinite(update.private_price))
            return bad_request("Ungültiger Privatpreis für Position " + std::to_string(update.position));
    }
    return sql::with_table_locks({order_sums_table},
                                 [&](sql::Session& session) { return price_and_total(session, request); });
}

}  // namespace tessaro::handler
