/*
 * Changes the status marks of an order and records each change in a protocol table. One lambda,
 * run while the lock on that table is held, reads the latest setting row, then does the removal,
 * then the setting. Both branches share the previous status and build their protocol rows with the
 * same helper.
 */
#include "handler/processes/update_order_status.hpp"

#include <string>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The latest setting row of an order: the status it set and its transaction number.
struct LatestSetting {
    // Each member can be missing on its own, and the two cases differ: without a status the new
    // protocol row has no origin, without a number the count starts again.
    std::optional<std::uint32_t> status;
    std::optional<std::uint32_t> trans_nr;
};
// The members stand in the order of the two columns the SELECT below asks for.
TESSARO_RECORD(LatestSetting, (status, trans_nr))

}  // namespace

Result<bool> update_order_status(const UpdateOrderStatusRequest& request) {
    // With nothing to do the request succeeds before any lock is taken.
    if (!request.set_order_status_nr && !request.delete_order_status_nr) return true;
    namespace aktion_kz = sql::codes::aktion_kz;
    // Builds a new condition on each call, so the action filter added for the SELECT does not
    // carry over into the DELETE or the UPDATE.
    const auto of_order = [&] { return sql::Where().number("AuftragNr", request.order_nr); };

    // The latest setting is read and the next transaction number written under the lock of the
    // status protocol: two settings at once never share a number.
    return sql::with_table_locks(
        {sql::LockedTable::auftrag_status_protokoll}, [&](sql::Session& session) -> Result<bool> {
            // Only setting rows count. A removal row names the removed status as its target, so an
            // order with nothing but removals would otherwise appear to come from a status it has
            // just lost.
            ASSIGN_OR_RETURN(auto latest, session.execute(of_order()
                                                              .number("aktionkz", aktion_kz::setting)
                                                              .statement("SELECT TOP 1 AuftragStatusNr_nach, "
                                                                         "AuftragStatProtTransNr FROM "
                                                                         "AuftragStatusProtokoll WHERE ",
                                                                         " ORDER BY AuftragStatProtTransNr DESC")));
            // Without a setting row the order comes from no status and starts at transaction 1; a
            // latest row without a number starts again at 1.
            std::optional<std::uint32_t> previous;
            // Held in 64 bits so that adding 1 to the largest 32-bit number, 4294967295, gives
            // 4294967296 and does not wrap to 0.
            std::uint64_t trans_nr = 1;
            if (!latest.empty()) {
                ASSIGN_OR_RETURN(auto row, sql::row_to<LatestSetting>(latest.front()));
                previous = row.status;
                if (row.trans_nr) trans_nr = std::uint64_t{*row.trans_nr} + 1;
            }
            // Builds the protocol INSERT for both actions. The origin is the status read at the
            // start, so when a request removes and sets, both rows name the same one.
            const auto protocol = [&](std::uint32_t to, std::uint32_t action, std::uint64_t number) {
                sql::Columns row;
                row.number("AuftragNr", request.order_nr).written("AuftragStatusNr_von", sql::number_or_null(previous));
                row.number("AuftragStatusNr_nach", to).bound("datum", request.date);
                row.number("mitarbeiternr", request.employee_nr).bound("bemerkung", request.text);
                row.number("aktionkz", action).count("AuftragStatProtTransNr", number);
                return std::move(row).insert("AuftragStatusProtokoll");
            };

            if (request.delete_order_status_nr) {
                const std::uint32_t status = *request.delete_order_status_nr;
                RETURN_IF_ERROR(session.execute(of_order()
                                                    .number("AuftragStatusNr", status)
                                                    .statement("DELETE FROM AuftragStatusZuordnung WHERE ")));
                // A removal is logged with number 0 and uses up no transaction number; the order's
                // current status in auftrag stays as it is.
                RETURN_IF_ERROR(session.execute(protocol(status, aktion_kz::removal, 0)));
            }
            if (request.set_order_status_nr) {
                const std::uint32_t status = *request.set_order_status_nr;
                sql::Columns mark;
                mark.number("AuftragNr", request.order_nr).number("AuftragStatusNr", status);
                // The same number goes to the mark, the protocol row and the order, which ties the
                // three together. With a latest setting of status 3 and number 7, setting 5 writes
                // mark 5 with 8, protocol 3 to 5 with 8, and the order gets 5 with 8.
                mark.count("AuftragStatProtTransNr", trans_nr);
                RETURN_IF_ERROR(session.execute(std::move(mark).insert("AuftragStatusZuordnung")));
                RETURN_IF_ERROR(session.execute(protocol(status, aktion_kz::setting, trans_nr)));
                sql::Columns set;
                set.number("AuftragStatusNr", status).count("AuftragStatProtTransNr", trans_nr);
                RETURN_IF_ERROR(session.execute(std::move(set).update("auftrag", of_order())));
            }
            return true;
        });
}

}  // namespace tessaro::handler
