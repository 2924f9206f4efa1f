// The process record that /get_process and /get_processes answer, read by one shared query.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

// One row of Vorgang. The classification, control and supply type numbers travel as column texts.
struct GetProcessResponse {
    std::optional<std::uint32_t> process_number;
    std::optional<std::string> date;
    std::optional<std::string> problem;
    std::optional<std::string> agreement;
    std::optional<std::string> customer_appointment;
    std::optional<std::uint32_t> customer_number;
    std::optional<std::string> classification_id;
    std::optional<std::string> internal_intermediary;
    std::optional<std::string> additional_text;
    std::optional<std::string> customer_appointment_to;
    std::optional<std::string> vo_control_number;
    std::optional<std::string> supply_type_number;
    std::optional<std::uint32_t> employee_number;
    std::optional<std::uint32_t> branch_nr;
};
TESSARO_RECORD_DOC(
    GetProcessResponse,
    "A process (Vorgang: the business system's record of one customer matter); texts are the columns' texts, null "
    "for NULL. The classification, control and supply type numbers travel as texts.",
    (process_number, "Process number: `Vorgang.VorgangNr`."),
    (date, "Date of the process: `Vorgang.Datum`, text `YYYY-MM-DD HH:MM:SS`."),
    (problem, "The customer's problem: `Vorgang.Problem`."), (agreement, "What was agreed: `Vorgang.Vereinbarung`."),
    (customer_appointment,
     "Start of the appointment with the customer: `Vorgang.Kundentermin`, text `YYYY-MM-DD "
     "HH:MM:SS`."),
    (customer_number, "Customer: `Vorgang.KundenNr`."),
    (classification_id, "Classification, as text: `Vorgang.KlassifizierungId`."),
    (internal_intermediary, "Internal intermediary (an employee number), as text: `Vorgang.InternerVermittler`."),
    (additional_text, "Additional text, lines separated by CR LF: `Vorgang.Zusatztext`."),
    (customer_appointment_to,
     "End of the appointment with the customer: `Vorgang.KundenTermin_bis`, text "
     "`YYYY-MM-DD HH:MM:SS`."),
    (vo_control_number, "Process-control number, as text: `Vorgang.VOSteuerNr`."),
    (supply_type_number, "Supply type, as text: `Vorgang.versorgungsartnr`."),
    (employee_number, "Employee in charge: `Vorgang.MitarbeiterNr`."), (branch_nr, "Branch: `Vorgang.FilialeNr`."))

// The fourteen columns of Vorgang v, with the conditions of `where` (no WHERE without any).
sql::Statement process_query(const sql::Where& where);

}  // namespace tessaro::handler
