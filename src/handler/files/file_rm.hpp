#pragma once
#include <string_view>
#include <vector>

#include "error.hpp"
#include "handler/files/file_listing.hpp"

namespace tessaro::handler {

// POST /files/rm: the documents of a rehabilitation aid (Kennung RMV); the body is the aid number. Its
// refusal says "Kundennummer" as the other listings do.
// 400 "Ungültige Kundennummer <body>" when the body is not a number.
[[nodiscard]] Result<std::vector<FileRmResponse>> file_rm(std::string_view body);

}  // namespace tessaro::handler
