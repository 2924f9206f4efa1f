#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct InsertWvRequest {
    std::string sector;
    std::uint32_t fall_nr;
    std::uint32_t employee_number;
    std::optional<std::uint32_t> to_employee_number;
    std::string order_start_date;
    std::uint32_t timespan;
    std::string date;
    std::string desc;
    std::optional<std::uint32_t> to_wv_group_number;
};
TESSARO_RECORD_DOC(
    InsertWvRequest,
    "A follow-up (Wiedervorlage: a dated reminder shown to an employee) for one employee, or, with "
    "`to_wv_group_number`, for every member of a follow-up group. Dates are texts passed to the database as "
    "written.",
    (sector, "Bereich",
     "Area of the record the follow-up is about (for example `AU` an order): "
     "`Wiedervorlagen.Bereich`."),
    (fall_nr, "Satz Nr", "Number of that record: `Wiedervorlagen.SatzNr`."),
    (employee_number, "Mitarbeiternummer, des aktuellen Nutzers",
     "Employee who creates the follow-up: "
     "`Wiedervorlagen.ErfMitarbeiter`."),
    (to_employee_number, "Mitarbeiternummer, der die Wiedervorlage erhält",
     "Employee who receives it: "
     "`Wiedervorlagen.MitarbeiterNr` (single follow-up only; absent stores NULL)."),
    (order_start_date, "Erfassungsdatum", "Date of capture: `Wiedervorlagen.Erfdatum`, text `YYYY-MM-DD`."),
    (timespan, "Zeitraum in Tagen", "Period in days: `Wiedervorlagen.ZeitraumTage`."),
    (date, "Datum", "Due date: `Wiedervorlagen.Datum`, text `YYYY-MM-DD`."),
    (desc, "Bemerkung", "Remark: `Wiedervorlagen.Bemerkung`."),
    (to_wv_group_number, "Nummer einer Wiedervorlagengruppe, der die Wiedervorlage erhält",
     "Follow-up group "
     "(`ZMitWVGruppe.WVGruppeNr`) whose members all receive the follow-up, tied together by a new `WVZusatz` "
     "number."))

// POST /insert_wv: a follow-up for one employee, or, with a group, one for each member of the
// group tied together by a supplementary number drawn under an exclusive lock of WVZusatz (the
// first number is 2). The group's number and all its follow-ups are written in one transaction.
[[nodiscard]] Result<bool> insert_wv(const InsertWvRequest& request);

}  // namespace tessaro::handler
