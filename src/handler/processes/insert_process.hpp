#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct InsertProcessRequest {
    std::uint32_t branch_nr;
    std::optional<std::string> date;
    std::optional<std::string> problem;
    std::optional<std::string> agreement;
    std::optional<std::string> customer_appointment;
    std::optional<std::string> customer_appointment_to;
    std::optional<std::uint32_t> customer_number;
    std::optional<std::uint32_t> classification_id;
    std::optional<std::uint32_t> internal_intermediary;
    std::optional<std::string> additional_text;
    std::optional<std::uint32_t> vo_control_number;
    std::optional<std::uint32_t> supply_type_number;
    std::optional<std::uint32_t> employee_number;
    std::uint32_t status_nr;
};
TESSARO_RECORD_DOC(
    InsertProcessRequest,
    "A new process (`Vorgang`). `branch_nr` and `status_nr` are required; an absent optional member is stored as "
    "NULL.",
    (branch_nr, "Filial Nr",
     "Branch of the process (`Vorgang.FilialeNr`); with program switch 1 set to 1 also "
     "the branch whose number range gives the number."),
    (date, "Datum", "Date of the process: `Vorgang.Datum`, text `YYYY-MM-DD` (or with a time)."),
    (problem, "Problem", "The customer's problem: `Vorgang.Problem`."),
    (agreement, "Vereinbarung", "What was agreed: `Vorgang.Vereinbarung`."),
    (customer_appointment, "Kundentermin von",
     "Start of the appointment: `Vorgang.Kundentermin`, text "
     "`YYYY-MM-DD HH:MM:SS`."),
    (customer_appointment_to, "Kundentermin bis",
     "End of the appointment: `Vorgang.KundenTermin_bis`, text "
     "`YYYY-MM-DD HH:MM:SS`."),
    (customer_number, "Kundennummer", "Customer: `Vorgang.KundenNr`."),
    (classification_id, "Klassifizierung Id", "Classification: `Vorgang.KlassifizierungId`."),
    (internal_intermediary, "Interner Vermittler",
     "Internal intermediary (an employee number): "
     "`Vorgang.InternerVermittler`."),
    (additional_text, "Zusatztext", "Additional text: `Vorgang.Zusatztext`."),
    (vo_control_number, "Vorgangssteuerungsnummer", "Process-control number: `Vorgang.VOSteuerNr`."),
    (supply_type_number, "Versorgungsartnummer", "Supply type: `Vorgang.versorgungsartnr`."),
    (employee_number, "Mitarbeiternummer", "Employee in charge: `Vorgang.MitarbeiterNr`."),
    (status_nr, "Statusnummer", "Status of the process: `Vorgang.statusnr`."))

// POST /insert_process: creates a process under the next number of its number range (the
// branch's when program switch 1 is 1, else the global one) and answers that number. Number and
// process are written in one transaction under the service's lock of the range.
[[nodiscard]] Result<std::uint32_t> insert_process(const InsertProcessRequest& request);

}  // namespace tessaro::handler
