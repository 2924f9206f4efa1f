#include "handler/processes/update_order_status.hpp"

#include <string>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The latest setting row of an order: the status it set and its transaction number.
struct LatestSetting {
    std::optional<std::uint32_t> status;
    std::optional<std::uint32_t> trans_nr;
};
TESSARO_RECORD(LatestSetting, (status, trans_nr))

std::string number_or_null(const std::optional<std::uint32_t>& value) {
    return value ? std::to_string(*value) : "NULL";
}

}  // namespace

Result<bool> update_order_status(const UpdateOrderStatusRequest& request) {
    if (!request.set_order_status_nr && !request.delete_order_status_nr) return true;
    const std::string order = std::to_string(request.order_nr);

    // The latest setting is read and the next transaction number written under the lock of the
    // status protocol: two settings at once never share a number.
    return sql::with_table_locks(
        {sql::LockedTable::auftrag_status_protokoll}, [&](sql::Session& session) -> Result<bool> {
            ASSIGN_OR_RETURN(auto latest,
                             session.execute({"SELECT TOP 1 AuftragStatusNr_nach, AuftragStatProtTransNr FROM "
                                              "AuftragStatusProtokoll WHERE AuftragNr = " +
                                              order + " AND aktionkz = 0 ORDER BY AuftragStatProtTransNr DESC"}));
            // Without a setting row the order comes from no status and starts at transaction 1; a
            // latest row without a number starts again at 1.
            std::optional<std::uint32_t> previous;
            std::uint64_t trans_nr = 1;
            if (!latest.empty()) {
                ASSIGN_OR_RETURN(auto row, sql::row_to<LatestSetting>(latest.front()));
                previous = row.status;
                if (row.trans_nr) trans_nr = std::uint64_t{*row.trans_nr} + 1;
            }
            const std::string from = number_or_null(previous);
            const std::string employee = std::to_string(request.employee_nr);
            const auto protocol = [&](std::uint32_t to, int action, std::uint64_t number) -> sql::Statement {
                return {
                    "INSERT INTO AuftragStatusProtokoll (AuftragNr, AuftragStatusNr_von, AuftragStatusNr_nach, datum, "
                    "mitarbeiternr, bemerkung, aktionkz, AuftragStatProtTransNr) VALUES (" +
                        order + ", " + from + ", " + std::to_string(to) + ", ?, " + employee + ", ?, " +
                        std::to_string(action) + ", " + std::to_string(number) + ")",
                    {request.date, request.text}};
            };

            if (request.delete_order_status_nr) {
                const std::uint32_t status = *request.delete_order_status_nr;
                RETURN_IF_ERROR(session.execute({"DELETE FROM AuftragStatusZuordnung WHERE AuftragNr = " + order +
                                                 " AND AuftragStatusNr = " + std::to_string(status)}));
                RETURN_IF_ERROR(session.execute(protocol(status, 1, 0)));
            }
            if (request.set_order_status_nr) {
                const std::string status = std::to_string(*request.set_order_status_nr);
                const std::string number = std::to_string(trans_nr);
                RETURN_IF_ERROR(
                    session.execute({"INSERT INTO AuftragStatusZuordnung (AuftragNr, AuftragStatusNr, "
                                     "AuftragStatProtTransNr) VALUES (" +
                                     order + ", " + status + ", " + number + ")"}));
                RETURN_IF_ERROR(session.execute(protocol(*request.set_order_status_nr, 0, trans_nr)));
                RETURN_IF_ERROR(
                    session.execute({"UPDATE auftrag SET AuftragStatusNr = " + status +
                                     ", AuftragStatProtTransNr = " + number + " WHERE AuftragNr = " + order}));
            }
            return true;
        });
}

}  // namespace tessaro::handler
