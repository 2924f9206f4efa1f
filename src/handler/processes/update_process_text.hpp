#pragma once
#include <cstdint>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdateProcessTextRequest {
    std::uint32_t process_nr;
    std::uint32_t logged_in_employee_nr;
    std::string text;
};
TESSARO_RECORD_DOC(UpdateProcessTextRequest, "A line appended to a process's additional text; all members required.",
                   (process_nr, "Vorgangsnummer", "The process: `Vorgang.VorgangNr`; it must exist."),
                   (logged_in_employee_nr, "Nummer des eingeloggten Mitarbeiter",
                    "Employee making the change: "
                    "`Vorgang.MitarbeiterNrUpd`."),
                   (text, "Vorgangstext", "The line appended to `Vorgang.Zusatztext` after CR LF."))

// POST /update_process_text: appends a line (after CR LF) to the process's additional text and
// stamps time and employee of the change. Read and write-back hold the service's lock of that
// process's text, so concurrent appends all survive.
[[nodiscard]] Result<bool> update_process_text(const UpdateProcessTextRequest& request);

}  // namespace tessaro::handler
