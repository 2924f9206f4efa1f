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
TESSARO_RECORD(FileNamingResponse, (lfd_nr, value, desc))

// GET /files/naming: the naming switch (1 = short names, otherwise directory names).
// 400 "Dateinamenvergabe nicht gefunden" when the row is missing.
[[nodiscard]] Result<FileNamingResponse> file_naming();

}  // namespace tessaro::handler
