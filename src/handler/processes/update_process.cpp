#include "handler/processes/update_process.hpp"

#include <limits>
#include <string>

#include "sql/columns.hpp"
#include "sql/next_number.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

sql::Where of_process(const UpdateProcessRequest& r) { return sql::Where().number("VorgangNr", r.process_nr); }

// The old classification, read with the process: none when the process does not exist.
Result<sql::Rows> read_process(sql::Session& session, const UpdateProcessRequest& r) {
    return session.execute(of_process(r).statement("SELECT KlassifizierungId FROM Vorgang WHERE "));
}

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
    return std::move(set).update("Vorgang", of_process(r));
}

// The process is read (the old classification) and written back with its protocol row under the
// locks of both tables.
Result<bool> update_classified(sql::Session& session, const UpdateProcessRequest& request,
                               const std::string& change_time) {
    ASSIGN_OR_RETURN(auto rows, read_process(session, request));
    if (rows.empty()) return internal("Vorgang nicht gefunden");
    // The old classification goes into the text only as the number read back from its column.
    ASSIGN_OR_RETURN(auto old_classification, sql::to_number(rows.front().at(0)));
    ASSIGN_OR_RETURN(auto highest, session.execute({"SELECT MAX(VorgangKlassProtNr) FROM VorgangKlassProt"}));
    ASSIGN_OR_RETURN(auto highest_nr, sql::single_number(highest));
    ASSIGN_OR_RETURN(const std::uint32_t protocol_nr,
                     sql::next_number(highest_nr, 1, "Keine weitere Protokollnummer für Klassifizierungen möglich"));
    // The column list as the business system writes it: without spaces after the second column.
    sql::Columns row(sql::Absent::null_written);
    row.number("VorgangKlassProtNr", protocol_nr).number("VorgangNr", request.process_nr);
    row.number("KlassifizierungIdNeu", request.classification).number("KlassifizierungIdAlt", old_classification);
    row.number("MitarbeiterNr", request.logged_in_employee_nr).quoted("Datum", change_time);
    RETURN_IF_ERROR(session.execute(std::move(row).insert("VorgangKlassProt", ",")));
    RETURN_IF_ERROR(session.execute(process_update(request, change_time)));
    return true;
}

// Without a classification nothing is read back: the process is checked, then updated.
Result<bool> update_plain(const UpdateProcessRequest& request, const std::string& change_time) {
    ASSIGN_OR_RETURN(auto session, sql::Session::open());
    ASSIGN_OR_RETURN(auto rows, read_process(session, request));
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
