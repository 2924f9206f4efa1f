/*
 * Describes a change to one process as a sparse record: two required numbers name the process and
 * the editor, and the optional members become columns of a single UPDATE when present. Whether a
 * classification is present also decides how the handler runs: with one, under table locks and
 * with a protocol row; without one, in a plain transaction.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdateProcessRequest {
    std::uint32_t process_nr;
    // The editor, kept apart from employee_nr, the person in charge: 12 here and 40 there assign
    // the process to 40 and stamp 12.
    std::uint32_t logged_in_employee_nr;
    // Presence alone triggers the protocol row, with no comparison to the stored value: sending 4
    // for a process already at 4 records a change from 4 to 4.
    std::optional<std::uint32_t> classification;
    std::optional<std::uint32_t> employee_nr;
    std::optional<std::string> problem;
    std::optional<std::string> agreement;
    // The process's own date; the time of the change is taken by the handler from sql::now_text.
    std::optional<std::string> date;
    std::optional<std::uint32_t> internal_intermediary;
    // Start and end are written independently: sending only the start keeps the stored end, so
    // moving a whole appointment takes both.
    std::optional<std::string> customer_appointment;
    std::optional<std::string> customer_appointment_to;
    std::optional<std::uint32_t> vo_control_number;
    std::optional<std::uint32_t> supply_type_number;
    std::optional<std::string> external_reference;
    std::optional<std::uint32_t> branch_nr;
};
// A new member also needs its column in the handler's process_update; without it the value is
// never written.
TESSARO_RECORD_DOC(
    UpdateProcessRequest,
    "A process and the columns to change: every optional member present is written, the others stay (no column can "
    "be set to NULL here). Time and employee of the change are always stamped.",
    (process_nr, "Vorgangsnummer", "The process: `Vorgang.VorgangNr`; it must exist."),
    (logged_in_employee_nr, "Nummer des eingeloggten Mitarbeiter",
     "Employee making the change: "
     "`Vorgang.MitarbeiterNrUpd`, and the employee of the protocol row."),
    (classification, "Klassifizierungs ID",
     "New classification: `Vorgang.KlassifizierungId`; also writes a row "
     "to `VorgangKlassProt` with the old and the new value."),
    (employee_nr, "Mitarbeiternummer", "Employee in charge: `Vorgang.MitarbeiterNr`."),
    (problem, "Problem", "The customer's problem: `Vorgang.Problem`."),
    (agreement, "Vereinbarung", "What was agreed: `Vorgang.Vereinbarung`."),
    (date, "Datum", "Date of the process: `Vorgang.Datum`, text `YYYY-MM-DD` (or with a time)."),
    (internal_intermediary, "Interner Vermittler",
     "Internal intermediary (an employee number): "
     "`Vorgang.InternerVermittler`."),
    (customer_appointment, "Kundentermin von",
     "Start of the appointment: `Vorgang.Kundentermin`, text "
     "`YYYY-MM-DD HH:MM:SS`."),
    (customer_appointment_to, "Kundentermin bis",
     "End of the appointment: `Vorgang.KundenTermin_bis`, text "
     "`YYYY-MM-DD HH:MM:SS`."),
    (vo_control_number, "VOSteuerNr", "Process-control number: `Vorgang.VOSteuerNr`."),
    (supply_type_number, "Versorgungsartnummer", "Supply type: `Vorgang.versorgungsartnr`."),
    (external_reference, "Fremdreferenz", "Reference in another system: `Vorgang.Fremdreferenz`."),
    (branch_nr, "Filialnummer", "Branch: `Vorgang.FilialeNr`."))

// POST /update_process: changes the members sent, stamps time and employee of the change, and
// writes a protocol row when a classification is sent; all in one transaction, the protocol
// number drawn under the service's lock of the protocol.
[[nodiscard]] Result<bool> update_process(const UpdateProcessRequest& request);

}  // namespace tessaro::handler
