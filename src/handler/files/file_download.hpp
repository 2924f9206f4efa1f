#pragma once
#include <string>
#include <string_view>

#include "error.hpp"

namespace tessaro::handler {

// POST /files/download: the content of a stored document as base64; the body is its number
// (decimal digits). 400 "Datei nicht gefunden" for another body, a number without a row, a row
// without names or a document whose file is not found.
[[nodiscard]] Result<std::string> file_download(std::string_view body);

}  // namespace tessaro::handler
