#pragma once

#include "error.hpp"
#include "handler/files/read_files.hpp"

namespace tessaro::handler {

// POST /files/delete_files: deletes the named files in the order of `files`. The first that
// cannot be deleted (missing, a directory) ends it with 500; those before it stay deleted, those
// after it are not touched.
[[nodiscard]] Result<bool> delete_files(const ReadFilesRequest& request);

}  // namespace tessaro::handler
