#pragma once
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// Files named relative to a base directory (/files/read_files and /files/delete_files).
struct ReadFilesRequest {
    std::string base_path;
    std::vector<std::string> files;
};
TESSARO_RECORD(ReadFilesRequest, (base_path, files))

struct ReadFilesResponse {
    std::string file_name;  // as given in `files`
    std::string data;       // the content as base64
};
TESSARO_RECORD(ReadFilesResponse, (file_name, data))

// The path of a named file: base_path, "/", the name (also when base_path ends in a separator).
std::string named_file_path(const ReadFilesRequest& request, const std::string& name);

// POST /files/read_files: the content of each named file as base64, in the order of `files`.
// The first file that cannot be read (missing, not a regular file) ends it with 500.
[[nodiscard]] Result<std::vector<ReadFilesResponse>> read_files(const ReadFilesRequest& request);

}  // namespace tessaro::handler
