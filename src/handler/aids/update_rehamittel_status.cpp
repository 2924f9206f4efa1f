#include "handler/aids/update_rehamittel_status.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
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
    using sql::codes::order_receipt;
    ASSIGN_OR_RETURN(auto aids,
                     session.execute(sql::Where("=")
                                         .number("REHANR", request.reha_nr)
                                         .statement("SELECT HIMI_NR, REGISTERNUMMER FROM Rehamittel WHERE ")));
    if (aids.empty() || aids.front().size() != 2) return fail("Rehamittel nicht gefunden");
    const sql::Value himi_nr = aids.front()[0];
    const sql::Value register_nr = aids.front()[1];

    // Several positions may carry the aid (an aid order stamps it on each): the first by running number.
    ASSIGN_OR_RETURN(auto positions, session.execute(sql::Where("=")
                                                         .number("AuftragNr", order_nr)
                                                         .number("RehaNr", request.reha_nr)
                                                         .statement("SELECT AUPosition FROM AuftragsPosition WHERE ",
                                                                    " ORDER BY LfdNr")));
    if (positions.empty() || positions.front().empty()) return fail("Auftragsposition wurde nicht gefunden");
    ASSIGN_OR_RETURN(auto read_position, sql::to_number(positions.front().front()));
    const std::uint32_t position = read_position.value_or(0);

    ASSIGN_OR_RETURN(auto records, session.execute(sql::Where("=")
                                                       .quoted("BelegArt", order_receipt)
                                                       .number("BelegNr", order_nr)
                                                       .number("BelegPosition", position)
                                                       .statement("SELECT Himi_Nr, Registernummer FROM BelegPositionRM "
                                                                  "WHERE ")));
    std::vector<sql::Statement> writes;
    if (records.empty()) {
        sql::Columns row;
        row.quoted("BelegArt", order_receipt).number("BelegNr", order_nr).number("BelegPosition", position);
        row.bound("Registernummer", sql::optional_param(register_nr)).bound("Himi_Nr", sql::optional_param(himi_nr));
        writes.push_back(std::move(row).insert("BelegPositionRM"));
    } else if (const auto& record = records.front(); record.size() != 2 || !record[0] || !record[1]) {
        sql::Columns set;
        set.bound("Registernummer", sql::optional_param(register_nr)).bound("Himi_Nr", sql::optional_param(himi_nr));
        writes.push_back(std::move(set).update("BelegPositionRM", sql::Where()
                                                                      .quoted("BelegArt", order_receipt)
                                                                      .number("BelegNr", order_nr)
                                                                      .number("BelegPosition", position)));
    }
    return writes;
}

// The movement row of the aid: its number, the time, the payer, the text and the kind of event.
sql::Columns movement(const UpdateStatusRequest& request, const std::string& now, std::string_view text,
                      std::uint32_t kind) {
    sql::Columns row;
    row.number("rehanr", request.reha_nr).quoted("Datum", now).written("KTNR_V", sql::number_or_null(request.kt_nr));
    row.quoted("sonstiges", text).number("vorgangsart", kind).number("mitarbeiternr", request.employee_number);
    row.bound("inventarnr", sql::optional_param(request.inventory_number));
    return row;
}

}  // namespace

Result<std::nullptr_t> update_rehamittel_status(const UpdateStatusRequest& request) {
    namespace codes = sql::codes;
    if (!request.order_number && !request.storage_place_number)
        return fail("Für die Einlagerung fehlt die Lagerort Nummer", 400);

    const auto status_update = [&] {
        sql::Columns set;
        set.number("status", request.order_number ? codes::aid_status::handed_out : codes::aid_status::in_store);
        set.written("KundenNr", sql::number_or_null(request.customer_number));
        return std::move(set).update("Rehamittel", sql::Where().number("REHANR", request.reha_nr));
    };
    const std::string now = sql::now_text();

    if (!request.order_number) {
        ASSIGN_OR_RETURN(auto session, sql::Session::open());
        auto entry = movement(request, now, "Einlagerung durch Velmo", codes::vorgangsart::storage_entry);
        entry.number("lagerortnr_nach", request.storage_place_number);
        const std::array<sql::Statement, 2> writes{{status_update(), std::move(entry).insert("REHABEWEGUNGEN")}};
        RETURN_IF_ERROR(sql::write_in_transaction(session, writes));
        return nullptr;
    }

    // A hand-out reads the receipt-position record and writes it (or writes it anew) under the
    // lock of those records: two hand-outs at once never both create it.
    const std::uint32_t order = *request.order_number;
    return sql::with_table_locks(
        {sql::LockedTable::beleg_position_rm}, [&](sql::Session& session) -> Result<std::nullptr_t> {
            ASSIGN_OR_RETURN(auto receipt_writes, hand_out_checks(session, request, order));
            RETURN_IF_ERROR(session.execute(status_update()));
            auto hand_out = movement(request, now, "Ausgabe durch Velmo Auftrag " + sql::decimal(order),
                                     codes::vorgangsart::hand_out);
            hand_out.quoted("Belegart", codes::order_receipt).number("BelegNr", order).number("BelegPos", 1u);
            RETURN_IF_ERROR(session.execute(std::move(hand_out).insert("REHABEWEGUNGEN")));
            for (const auto& statement : receipt_writes) RETURN_IF_ERROR(session.execute(statement));
            return nullptr;
        });
}

}  // namespace tessaro::handler
