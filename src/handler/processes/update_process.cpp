#include "handler/processes/update_process.hpp"

#include <limits>
#include <string>

#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The UPDATE of the process with the change stamp and every member sent.
sql::Statement process_update(const UpdateProcessRequest& r, const std::string& change_time) {
    sql::Columns set;
    set.text("UpdDatum", change_time).number("MitarbeiterNrUpd", r.logged_in_employee_nr);
    set.number("KlassifizierungId", r.classification).number("MitarbeiterNr", r.employee_nr);
    set.text("Problem", r.problem).text("Vereinbarung", r.agreement).text("Datum", r.date);
    set.number("InternerVermittler", r.internal_intermediary);
    set.text("Kundentermin", r.customer_appointment).text("KundenTermin_bis", r.customer_appointment_to);
    set.number("VOSteuerNr", r.vo_control_number).number("versorgungsartnr", r.supply_type_number);
    set.text("Fremdreferenz", r.external_reference).number("FilialeNr", r.branch_nr);
    return std::move(set).update("Vorgang", "VorgangNr = " + std::to_string(r.process_nr));
}

// The process is read (the old classification) and written back with its protocol row under the
// locks of both tables.
Result<bool> update_classified(sql::Session& session, const UpdateProcessRequest& request,
                               const std::string& change_time) {
    const std::string process_nr = std::to_string(request.process_nr);
    ASSIGN_OR_RETURN(auto rows,
                     session.execute({"SELECT KlassifizierungId FROM Vorgang WHERE VorgangNr = " + process_nr}));
    if (rows.empty()) return internal("Vorgang nicht gefunden");
    // The old classification goes into the text only as the number read back from its column.
    ASSIGN_OR_RETURN(auto old_classification, sql::to_number(rows.front().at(0)));
    ASSIGN_OR_RETURN(auto highest, session.execute({"SELECT MAX(VorgangKlassProtNr) FROM VorgangKlassProt"}));
    ASSIGN_OR_RETURN(auto highest_nr, sql::single_number(highest));
    if (highest_nr == std::numeric_limits<std::uint32_t>::max())
        return internal("Keine weitere Protokollnummer für Klassifizierungen möglich");
    const std::uint32_t protocol_nr = highest_nr.value_or(0) + 1;
    RETURN_IF_ERROR(session.execute(
        {"INSERT INTO VorgangKlassProt (VorgangKlassProtNr, VorgangNr,KlassifizierungIdNeu,KlassifizierungIdAlt,"
         "MitarbeiterNr,Datum) VALUES (" +
         std::to_string(protocol_nr) + ", " + process_nr + ", " + std::to_string(*request.classification) + ", " +
         (old_classification ? std::to_string(*old_classification) : std::string("NULL")) + ", " +
         std::to_string(request.logged_in_employee_nr) + ", '" + change_time + "')"}));
    RETURN_IF_ERROR(session.execute(process_update(request, change_time)));
    return true;
}

// Without a classification nothing is read back: the process is checked, then updated.
Result<bool> update_plain(const UpdateProcessRequest& request, const std::string& change_time) {
    const std::string process_nr = std::to_string(request.process_nr);
    ASSIGN_OR_RETURN(auto session, sql::Session::open());
    ASSIGN_OR_RETURN(auto rows,
                     session.execute({"SELECT KlassifizierungId FROM Vorgang WHERE VorgangNr = " + process_nr}));
    if (rows.empty()) return internal("Vorgang nicht gefunden");
    RETURN_IF_ERROR(sql::begin(session));
    RETURN_IF_ERROR(session.execute(process_update(request, change_time)));
    RETURN_IF_ERROR(sql::commit(session));
    return true;
}

}  // namespace

Result<bool> update_process(const UpdateProcessRequest& request) {
    const std::string change_time = sql::now_text();
    if (!request.classification) return update_plain(request, change_time);
    return sql::with_table_locks(
        {sql::LockedTable::vorgang, sql::LockedTable::vorgang_klass_prot},
        [&](sql::Session& session) { return update_classified(session, request, change_time); });
}

}  // namespace tessaro::handler
