#include "handler/processes/insert_process.hpp"

#include <limits>
#include <string>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/next_number.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The number range of processes: the branch's row with per-branch numbering, else the global one;
// and its name in messages.
struct ProcessRange {
    sql::NumberRange range;
    std::string name;
};

ProcessRange process_range(bool per_branch, std::uint32_t branch_nr) {
    const std::string row = sql::decimal(sql::codes::number_range::processes);
    if (per_branch) {
        return {{sql::LockedTable::filial_nummernkreise, {{"LfdNr", row}, {"FilialNr", sql::decimal(branch_nr)}}},
                "Nummernkreis für Vorgänge der Filiale " + sql::decimal(branch_nr)};
    }
    return {{sql::LockedTable::nummernkreise, {{"LfdNr", row}}}, "Nummernkreis für Vorgänge"};
}

// Under the range's table lock: the last number, the process with the next one, the number back.
Result<std::uint32_t> draw_and_insert(sql::Session& session, const InsertProcessRequest& request,
                                      const ProcessRange& range) {
    ASSIGN_OR_RETURN(auto rows, session.execute(sql::read_last(range.range)));
    ASSIGN_OR_RETURN(auto last, sql::single_number(rows));
    if (!last) return internal(range.name + " nicht gefunden");
    ASSIGN_OR_RETURN(const std::uint32_t number, sql::next_number(last, 1, range.name + " ist erschöpft"));

    using sql::optional_param;
    sql::Columns row;
    row.number("VorgangNr", number).bound("Datum", optional_param(request.date));
    row.bound("Problem", optional_param(request.problem)).bound("Vereinbarung", optional_param(request.agreement));
    row.bound("Kundentermin", optional_param(request.customer_appointment));
    row.bound("KundenNr", optional_param(request.customer_number));
    row.bound("KlassifizierungId", optional_param(request.classification_id));
    row.bound("InternerVermittler", optional_param(request.internal_intermediary));
    row.bound("Zusatztext", optional_param(request.additional_text));
    row.bound("KundenTermin_bis", optional_param(request.customer_appointment_to));
    row.bound("VOSteuerNr", optional_param(request.vo_control_number));
    row.bound("versorgungsartnr", optional_param(request.supply_type_number));
    row.bound("MitarbeiterNr", optional_param(request.employee_number));
    row.number("statusnr", request.status_nr).number("FilialeNr", request.branch_nr);
    RETURN_IF_ERROR(session.execute(std::move(row).insert("Vorgang")));
    RETURN_IF_ERROR(session.execute(sql::write_last(range.range, number)));
    return number;
}

}  // namespace

Result<std::uint32_t> insert_process(const InsertProcessRequest& request) {
    ASSIGN_OR_RETURN(
        auto switches,
        sql::run({"Select [ProgrammSchalter].[Wert] From [ProgrammSchalter] Where [ProgrammSchalter].[LfdNr] = 1"}));
    if (switches.empty() || switches.front().empty() || !switches.front().front())
        return internal("Programmschalter 1 konnte nicht gefunden werden");
    ASSIGN_OR_RETURN(const bool per_branch, sql::to_flag(std::string_view(*switches.front().front())));

    const ProcessRange range = process_range(per_branch, request.branch_nr);
    return sql::with_table_locks({range.range.table},
                                 [&](sql::Session& session) { return draw_and_insert(session, request, range); });
}

}  // namespace tessaro::handler
