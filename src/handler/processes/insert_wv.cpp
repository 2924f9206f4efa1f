#include "handler/processes/insert_wv.hpp"

#include <limits>
#include <string>
#include <vector>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

Result<bool> insert_single(const InsertWvRequest& r) {
    RETURN_IF_ERROR(sql::run(
        {"INSERT INTO Wiedervorlagen (Bereich, SatzNr, ErfMitarbeiter, MitarbeiterNr, Erfdatum, Bemerkung, Archiv, "
         "ZeitraumTage, gelesen, Datum, BereichArt, SatzNr2, WVNrSend) VALUES (?, " +
             std::to_string(r.fall_nr) + ", " + std::to_string(r.employee_number) + ", " +
             (r.to_employee_number ? std::to_string(*r.to_employee_number) : std::string("NULL")) + ", ?, ?, 0, " +
             std::to_string(r.timespan) + ", 0, ?, 'AU', 0, 0)",
         {r.sector, r.order_start_date, r.desc, r.date}}));
    return true;
}

Result<bool> insert_group(const InsertWvRequest& r, std::uint32_t group_nr) {
    const std::string group = std::to_string(group_nr);
    ASSIGN_OR_RETURN(auto rows, sql::run({"SELECT MitarbeiterNr FROM ZMitWVGruppe WHERE WVGruppeNr = " + group}));
    // Every member's number is checked, and read as a number, before anything is written.
    std::vector<std::uint32_t> members;
    for (const auto& row : rows) {
        ASSIGN_OR_RETURN(auto member, sql::to_number(row.at(0)));
        if (!member) return internal("Wiedervorlagegruppe " + group + " hat ein Mitglied ohne Mitarbeiternummer");
        members.push_back(*member);
    }

    return sql::with_table_locks({sql::LockedTable::wv_zusatz}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto highest, session.execute({"SELECT MAX(WVZusatzNr) FROM WVZusatz"}));
        ASSIGN_OR_RETURN(auto highest_nr, sql::single_number(highest));
        if (highest_nr == std::numeric_limits<std::uint32_t>::max())
            return internal("Keine weitere Wiedervorlage-Zusatznummer möglich");
        const std::string number = std::to_string(highest_nr.value_or(1) + 1);
        RETURN_IF_ERROR(
            session.execute({"INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (" + number + ", " + group + ")"}));
        for (const std::uint32_t member : members) {
            RETURN_IF_ERROR(session.execute(
                {"INSERT INTO Wiedervorlagen (Bereich, SatzNr, ErfMitarbeiter, MitarbeiterNr, Erfdatum, Bemerkung, "
                 "Archiv, ZeitraumTage, gelesen, Datum, WVZusatzNr) VALUES (?, " +
                     std::to_string(r.fall_nr) + ", " + std::to_string(r.employee_number) + ", " +
                     std::to_string(member) + ", ?, ?, 0, " + std::to_string(r.timespan) + ", 0, ?, " + number + ")",
                 {r.sector, r.order_start_date, r.desc, r.date}}));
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
