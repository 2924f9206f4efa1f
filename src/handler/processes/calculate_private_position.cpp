/*
 * Turns order positions into private ones and brings the order's totals into line.
 * calculate_private_position checks the prices first, then runs price_and_total under the lock on
 * the order sums. That function updates the positions one by one, reads back all positions of the
 * order and stores the totals calculated from them. The reading must follow the updates, or the
 * totals would still contain the old prices.
 */
#include "handler/processes/calculate_private_position.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "handler/shared/order_money.hpp"
#include "handler/shared/order_sums_lock.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The price, in shortest form, in the four private-payment columns of the position; every other
// price of it 0 and its co-payment kind NULL. The list in groups of four, as the business system
// spells it (",EPreisBrutto=0, ...").
sql::Statement private_price_update(std::uint32_t order_nr, const UpdatePosition& update) {
    // One text serves all four columns, so they hold exactly the same price.
    const std::string price = sql::shortest(update.private_price);
    // null_written is needed for ZuzahlungArt below: its empty value has to appear as an
    // assignment to NULL, not be left out.
    sql::Columns set(sql::Absent::null_written, "=");
    for (const char* column : {"WirtZuzahlung", "EWirtZuzahlung", "WirtZuzahlungVorb", "EWirtZuzahlungVorb"})
        set.written(column, price);
    for (const auto& group :
         {std::array{"EPreisBrutto", "EPreisBruttoRabatt", "EPreisNetto", "EPreisNettoRabatt"},
          std::array{"GPreisBrutto", "GPreisBruttoRabatt", "GPreisBruttoRabattZuSchlag", "GPreisBruttoRabattZuZahl"},
          std::array{"GPreisNetto", "GPreisNettoRabatt", "GPreisNettoRabattZuSchlag", "GPreisNettoRabattZuZahl"}}) {
        set.joined_by(",");
        for (const char* column : group) set.count(column, 0);
    }
    set.joined_by(",").count("Zuzahlung", 0).count("ZuzahlungNetto", 0).number("ZuzahlungArt", std::nullopt);
    // The order alone would match all its positions; AUPosition limits the change to one.
    return std::move(set).update("AuftragsPosition", of_order_header(order_nr).number("AUPosition", update.position));
}

Result<bool> price_and_total(sql::Session& session, const CalculatePrivatePositionRequest& request) {
    // Updates run in list order, so a position listed twice keeps the last price. For a price of
    // 12.5, WirtZuzahlung becomes 12.5 and GPreisNetto 0, and the SELECT below reads that 0.
    for (const auto& update : request.updates)
        RETURN_IF_ERROR(session.execute(private_price_update(request.order_nr, update)));
    // In running-number order: single-precision sums depend on the order of the additions.
    ASSIGN_OR_RETURN(auto rows, session.execute(of_order_header(request.order_nr)
                                                    .statement("SELECT GPreisNetto, GPreisBrutto, TZ, DB1, MWSt_VH0 "
                                                               "FROM AuftragsPosition WHERE ",
                                                               " ORDER BY LfdNr ASC")));
    ASSIGN_OR_RETURN(auto positions, sql::rows_to<PrivateTotalsPosition>(rows));
    RETURN_IF_ERROR(session.execute(private_totals_update(request.order_nr, private_totals(positions))));
    return true;
}

}  // namespace

Result<bool> calculate_private_position(const CalculatePrivatePositionRequest& request) {
    for (const auto& update : request.updates) {
        // Refuses infinity and NaN. The whole list is checked before the lock is taken, so one bad
        // price leaves every position of the request unchanged.
        if (!std::isfinite(update.private_price))
            return bad_request("Ungültiger Privatpreis für Position " + std::to_string(update.position));
    }
    return sql::with_table_locks({order_sums_table},
                                 [&](sql::Session& session) { return price_and_total(session, request); });
}

}  // namespace tessaro::handler
