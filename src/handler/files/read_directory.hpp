#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace tessaro::handler {

// POST /files/read_directory: the full paths of the entries of the directory whose path is the
// body, in the order the file system lists them ("." and ".." left out). 400 "Ungültiges
// Verzeichnis" when it cannot be listed. Entries whose path is not valid UTF-8 are left out.
[[nodiscard]] Result<std::vector<std::string>> read_directory(std::string_view body);

}  // namespace tessaro::handler
