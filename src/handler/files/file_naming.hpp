#pragma once
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The naming switch ProgrammSchalter 8 as the database gives its columns.
struct FileNamingResponse {
    std::optional<std::string> lfd_nr;
    std::optional<std::string> value;
    std::optional<std::string> desc;
};
TESSARO_RECORD_DOC(
    FileNamingResponse,
    "The naming switch of the document store (`ProgrammSchalter` row 8) as the database gives its columns.",
    (lfd_nr, "Number of the switch, `8`: `ProgrammSchalter.LfdNr`."),
    (value,
     "`1`: files are stored under short names (the number and the extension); anything else: under "
     "directory names: `ProgrammSchalter.Wert`."),
    (desc, "Description of the switch: `ProgrammSchalter.bez`."))

// GET /files/naming: the naming switch (1 = short names, otherwise directory names).
// 400 "Dateinamenvergabe nicht gefunden" when the row is missing.
[[nodiscard]] Result<FileNamingResponse> file_naming();

}  // namespace tessaro::handler
