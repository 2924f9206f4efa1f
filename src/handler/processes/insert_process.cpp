#include "handler/processes/insert_process.hpp"

#include <limits>
#include <string>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The statements of one number range: where its last number is read and written back.
struct NumberRange {
    sql::LockedTable table;
    std::string read;
    std::string write_prefix;  // followed by the new number
    std::string write_suffix;
    std::string name;  // for messages
};

NumberRange process_range(bool per_branch, std::uint32_t branch_nr) {
    const std::string branch = std::to_string(branch_nr);
    if (per_branch) {
        return {sql::LockedTable::filial_nummernkreise,
                "SELECT [FilialNummernkreise].[Wert] From [FilialNummernkreise] WHERE [FilialNummernkreise].[LfdNr] "
                "= 1 AND [FilialNummernkreise].[FilialNr] = " +
                    branch,
                "UPDATE [FilialNummernkreise] SET [FilialNummernkreise].[Wert] = ",
                " WHERE [FilialNummernkreise].[LfdNr] = 1 AND [FilialNummernkreise].[FilialNr] = " + branch,
                "Nummernkreis für Vorgänge der Filiale " + branch};
    }
    return {sql::LockedTable::nummernkreise,
            "SELECT [Nummernkreise].[Wert] From [Nummernkreise] WHERE [Nummernkreise].[LfdNr] = 1",
            "UPDATE [Nummernkreise] SET [Nummernkreise].[Wert] = ", " WHERE [Nummernkreise].[LfdNr] = 1",
            "Nummernkreis für Vorgänge"};
}

// Under the range's table lock: the last number, the process with the next one, the number back.
Result<std::uint32_t> draw_and_insert(sql::Session& session, const InsertProcessRequest& request,
                                      const NumberRange& range) {
    ASSIGN_OR_RETURN(auto rows, session.execute({range.read}));
    ASSIGN_OR_RETURN(auto last, sql::single_number(rows));
    if (!last) return internal(range.name + " nicht gefunden");
    if (*last == std::numeric_limits<std::uint32_t>::max()) return internal(range.name + " ist erschöpft");
    const std::uint32_t number = *last + 1;

    RETURN_IF_ERROR(session.execute(
        {"INSERT INTO Vorgang (VorgangNr, Datum, Problem, Vereinbarung, Kundentermin, KundenNr, KlassifizierungId, "
         "InternerVermittler, Zusatztext, KundenTermin_bis, VOSteuerNr, versorgungsartnr, MitarbeiterNr, statusnr, "
         "FilialeNr) VALUES (" +
             std::to_string(number) + ", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, " + std::to_string(request.status_nr) +
             ", " + std::to_string(request.branch_nr) + ")",
         {sql::optional_param(request.date), sql::optional_param(request.problem),
          sql::optional_param(request.agreement), sql::optional_param(request.customer_appointment),
          sql::optional_param(request.customer_number), sql::optional_param(request.classification_id),
          sql::optional_param(request.internal_intermediary), sql::optional_param(request.additional_text),
          sql::optional_param(request.customer_appointment_to), sql::optional_param(request.vo_control_number),
          sql::optional_param(request.supply_type_number), sql::optional_param(request.employee_number)}}));
    RETURN_IF_ERROR(session.execute({range.write_prefix + std::to_string(number) + range.write_suffix}));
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

    const NumberRange range = process_range(per_branch, request.branch_nr);
    return sql::with_table_locks({range.table},
                                 [&](sql::Session& session) { return draw_and_insert(session, request, range); });
}

}  // namespace tessaro::handler
