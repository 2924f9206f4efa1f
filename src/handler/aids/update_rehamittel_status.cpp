#include "handler/aids/update_rehamittel_status.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "handler/aids/write_in_transaction.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {
namespace {

// The statements that put the aid's register and aid-catalogue numbers on the order's
// receipt-position record, read on the session before anything is written: none when the record
// holds both already.
[[nodiscard]] Result<std::vector<sql::Statement>> hand_out_checks(sql::Session& session,
                                                                  const UpdateStatusRequest& request,
                                                                  std::uint32_t order_nr) {
    const std::string reha_nr = std::to_string(request.reha_nr);
    const std::string order = std::to_string(order_nr);

    ASSIGN_OR_RETURN(auto aids,
                     session.execute({"SELECT HIMI_NR, REGISTERNUMMER FROM Rehamittel WHERE REHANR=" + reha_nr}));
    if (aids.empty() || aids.front().size() != 2) return fail("Rehamittel nicht gefunden");
    const sql::Value himi_nr = aids.front()[0];
    const sql::Value register_nr = aids.front()[1];

    // Several positions may carry the aid (an aid order stamps it on each): the first by running number.
    ASSIGN_OR_RETURN(auto positions, session.execute({"SELECT AUPosition FROM AuftragsPosition WHERE AuftragNr=" +
                                                      order + " AND RehaNr=" + reha_nr + " ORDER BY LfdNr"}));
    if (positions.empty() || positions.front().empty()) return fail("Auftragsposition wurde nicht gefunden");
    ASSIGN_OR_RETURN(auto read_position, sql::to_number(positions.front().front()));
    const std::string position = std::to_string(read_position.value_or(0));

    ASSIGN_OR_RETURN(auto records,
                     session.execute({"SELECT Himi_Nr, Registernummer FROM BelegPositionRM WHERE BelegArt='AU' AND "
                                      "BelegNr=" +
                                      order + " AND BelegPosition=" + position}));
    std::vector<sql::Statement> writes;
    if (records.empty()) {
        writes.push_back(
            {"INSERT INTO BelegPositionRM (BelegArt, BelegNr, BelegPosition, Registernummer, Himi_Nr) "
             "VALUES ('AU', " +
                 order + ", " + position + ", ?, ?)",
             {sql::optional_param(register_nr), sql::optional_param(himi_nr)}});
    } else if (const auto& record = records.front(); record.size() != 2 || !record[0] || !record[1]) {
        writes.push_back(
            {"UPDATE BelegPositionRM SET Registernummer = ?, Himi_Nr = ? WHERE BelegArt = 'AU' AND "
             "BelegNr = " +
                 order + " AND BelegPosition = " + position,
             {sql::optional_param(register_nr), sql::optional_param(himi_nr)}});
    }
    return writes;
}

}  // namespace

Result<std::nullptr_t> update_rehamittel_status(const UpdateStatusRequest& request) {
    if (!request.order_number && !request.storage_place_number)
        return fail("Für die Einlagerung fehlt die Lagerort Nummer", 400);

    const std::string reha_nr = std::to_string(request.reha_nr);
    const std::string status_update =
        "UPDATE Rehamittel SET status = " + std::string(request.order_number ? "5" : "2") +
        ", KundenNr = " + number_or_null(request.customer_number) + " WHERE REHANR = " + reha_nr;
    const std::string now = sql::now_text();

    if (!request.order_number) {
        ASSIGN_OR_RETURN(auto session, sql::Session::open());
        const std::array<sql::Statement, 2> writes{{
            {status_update},
            {"INSERT INTO REHABEWEGUNGEN (rehanr, Datum, KTNR_V, sonstiges, vorgangsart, mitarbeiternr, "
             "inventarnr, lagerortnr_nach) VALUES (" +
                 reha_nr + ", '" + now + "', " + number_or_null(request.kt_nr) + ", 'Einlagerung durch Velmo', 15, " +
                 std::to_string(request.employee_number) + ", ?, " + std::to_string(*request.storage_place_number) +
                 ")",
             {sql::optional_param(request.inventory_number)}},
        }};
        RETURN_IF_ERROR(write_in_transaction(session, writes));
        return nullptr;
    }

    // A hand-out reads the receipt-position record and writes it (or writes it anew) under the
    // lock of those records: two hand-outs at once never both create it.
    const std::string order = std::to_string(*request.order_number);
    return sql::with_table_locks(
        {sql::LockedTable::beleg_position_rm}, [&](sql::Session& session) -> Result<std::nullptr_t> {
            ASSIGN_OR_RETURN(auto receipt_writes, hand_out_checks(session, request, *request.order_number));
            RETURN_IF_ERROR(session.execute({status_update}));
            RETURN_IF_ERROR(session.execute(
                {"INSERT INTO REHABEWEGUNGEN (rehanr, Datum, KTNR_V, sonstiges, vorgangsart, mitarbeiternr, "
                 "inventarnr, Belegart, BelegNr, BelegPos) VALUES (" +
                     reha_nr + ", '" + now + "', " + number_or_null(request.kt_nr) + ", 'Ausgabe durch Velmo Auftrag " +
                     order + "', 2, " + std::to_string(request.employee_number) + ", ?, 'AU', " + order + ", 1)",
                 {sql::optional_param(request.inventory_number)}}));
            for (const auto& statement : receipt_writes) RETURN_IF_ERROR(session.execute(statement));
            return nullptr;
        });
}

}  // namespace tessaro::handler
