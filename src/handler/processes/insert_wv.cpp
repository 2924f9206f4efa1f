#include "handler/processes/insert_wv.hpp"

#include <limits>
#include <string>
#include <vector>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/next_number.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The columns every follow-up row begins with: the sector, the record, who made it and for whom.
sql::Columns follow_up(const InsertWvRequest& r, const std::optional<std::uint32_t>& employee) {
    sql::Columns row;
    row.bound("Bereich", r.sector).number("SatzNr", r.fall_nr).number("ErfMitarbeiter", r.employee_number);
    row.written("MitarbeiterNr", sql::number_or_null(employee)).bound("Erfdatum", r.order_start_date);
    row.bound("Bemerkung", r.desc).written("Archiv", "0").number("ZeitraumTage", r.timespan);
    row.written("gelesen", "0").bound("Datum", r.date);
    return row;
}

Result<bool> insert_single(const InsertWvRequest& r) {
    auto row = follow_up(r, r.to_employee_number);
    row.quoted("BereichArt", sql::codes::order_receipt).written("SatzNr2", "0").written("WVNrSend", "0");
    RETURN_IF_ERROR(sql::run(std::move(row).insert("Wiedervorlagen")));
    return true;
}

Result<bool> insert_group(const InsertWvRequest& r, std::uint32_t group_nr) {
    ASSIGN_OR_RETURN(
        auto rows,
        sql::run(
            sql::Where().number("WVGruppeNr", group_nr).statement("SELECT MitarbeiterNr FROM ZMitWVGruppe WHERE ")));
    // Every member's number is checked, and read as a number, before anything is written.
    std::vector<std::uint32_t> members;
    for (const auto& row : rows) {
        ASSIGN_OR_RETURN(auto member, sql::to_number(row.at(0)));
        if (!member)
            return internal("Wiedervorlagegruppe " + sql::decimal(group_nr) +
                            " hat ein Mitglied ohne Mitarbeiternummer");
        members.push_back(*member);
    }

    return sql::with_table_locks({sql::LockedTable::wv_zusatz}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto highest, session.execute({"SELECT MAX(WVZusatzNr) FROM WVZusatz"}));
        ASSIGN_OR_RETURN(auto highest_nr, sql::single_number(highest));
        // An empty table counts as 1: the first number is 2.
        ASSIGN_OR_RETURN(const std::uint32_t number,
                         sql::next_number(highest_nr, 2, "Keine weitere Wiedervorlage-Zusatznummer möglich"));
        sql::Columns addition;
        addition.number("WVZusatzNr", number).number("WVGruppeNr", group_nr);
        RETURN_IF_ERROR(session.execute(std::move(addition).insert("WVZusatz")));
        for (const std::uint32_t member : members) {
            auto row = follow_up(r, member);
            row.number("WVZusatzNr", number);
            RETURN_IF_ERROR(session.execute(std::move(row).insert("Wiedervorlagen")));
        }
        return true;
    });
}

}  // namespace

Result<bool> insert_wv(const InsertWvRequest& request) {
    if (request.to_wv_group_number) return insert_group(request, *request.to_wv_group_number);
    return insert_single(request);
}

}  // namespace tessaro::handler
