#pragma once
#include <string>

#include "error.hpp"

namespace tessaro::handler {

// GET /files/save_dir: the storage directory of the document store.
// 400 "Ablageverzeichnis nicht gefunden" when WERTKONSTANTEN 11 is missing or its Wert1 is NULL.
[[nodiscard]] Result<std::string> files_save_directory();

}  // namespace tessaro::handler
