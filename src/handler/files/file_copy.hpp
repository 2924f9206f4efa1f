#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/json.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// Selects the source document: a row matches when any present member equals its column.
struct FileCopyFilter {
    std::optional<std::uint32_t> file_nr;
    std::optional<std::string> identifier;
    std::optional<std::uint32_t> int_nr;
    std::optional<std::uint32_t> employee_number;
    std::optional<std::string> filename;
    std::optional<std::string> date;
    std::optional<std::string> description;
    std::optional<std::string> save_filename;
};
TESSARO_RECORD_DOC(
    FileCopyFilter,
    "Selects the source document: a row of `StammdatenDateien` matches when any member given equals its column; "
    "the lowest-numbered match is the source.",
    (file_nr, "Stammdatendateinummer", "File number: `StammdatenDateien.StammDatenDateiNr`."),
    (identifier, "Kennung", "Owner kind: `StammdatenDateien.Kennung`."),
    (int_nr, "Nummer", "Number of the owner: `StammdatenDateien.IntNr`."),
    (employee_number, "Mitarbeiter Nr", "Employee who filed it: `StammdatenDateien.MitarbeiterNr`."),
    (filename, "Dateiname", "File name: `StammdatenDateien.Dateiname`."),
    (date, "Datum", "Time of filing: `StammdatenDateien.Datum`, text `YYYY-MM-DD HH:MM:SS`."),
    (description, "Beschreibung", "Description: `StammdatenDateien.Beschreibung`."),
    (save_filename, "Save Dateiname", "Name in the store: `StammdatenDateien.SaveDateiname`."))

// The new document's values; an absent member is taken from the source.
struct FileCopyFile {
    std::optional<std::string> identifier;
    std::optional<std::uint32_t> int_nr;
    std::optional<std::uint32_t> employee_number;
    std::optional<std::string> filename;
    std::optional<std::string> description;
};
TESSARO_RECORD_DOC(FileCopyFile, "The new document's values; an absent member is taken from the source.",
                   (identifier, "Kennung", "Owner kind (`KUN`, `VOR`, `AUF`, `RMV`): `StammdatenDateien.Kennung`."),
                   (int_nr, "Nummer", "Number of the owner: `StammdatenDateien.IntNr`."),
                   (employee_number, "Mitarbeiter Nr", "Employee: `StammdatenDateien.MitarbeiterNr`."),
                   (filename, "Dateiname",
                    "Plain file name: `StammdatenDateien.Dateiname` (its extension goes into "
                    "`SaveDateiname`)."),
                   (description, "Beschreibung", "Description: `StammdatenDateien.Beschreibung`."))

struct FileCopyRequest {
    FileCopyFilter filter;
    bool copy;  // true: copy; false: move
    FileCopyFile new_file;
};
TESSARO_RECORD_DOC(FileCopyRequest, "A filed document filed again under a new number, as a copy or moved.",
                   (filter, "Filter", "Selects the source document."),
                   (copy, "Datei kopieren?",
                    "true: copy (the source stays); false: move (the source row and file go)."),
                   (new_file, "Neue Datei", "Values of the new document."))

// POST /files/copy: files a stored document again under a new number (copy) or moves it there
// (move: the source row and file go once the file is in its new place). The source is the
// matching row with the lowest number. Answers the new number, or false when no row matches or
// its file is not in the store. A failure leaves the source as it was and no new row or file.
[[nodiscard]] Result<json::Raw> file_copy(const FileCopyRequest& request);

}  // namespace tessaro::handler
