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
TESSARO_RECORD_DOC(ReadFilesRequest, "Files named relative to a directory of the server; both members required.",
                   (base_path, "The directory (relative to the service's working directory unless absolute)."),
                   (files,
                    "Names of the files, each joined to `base_path` with `/` (a name may contain subdirectories)."))

struct ReadFilesResponse {
    std::string file_name;  // as given in `files`
    std::string data;       // the content as base64
};
TESSARO_RECORD_DOC(ReadFilesResponse, "The content of one file.", (file_name, "The name as given in `files`."),
                   (data, "The content, base64 (RFC 4648, standard alphabet, with padding)."))

// The path of a named file: base_path, "/", the name (also when base_path ends in a separator).
std::string named_file_path(const ReadFilesRequest& request, const std::string& name);

// POST /files/read_files: the content of each named file as base64, in the order of `files`.
// The first file that cannot be read (missing, not a regular file) ends it with 500.
[[nodiscard]] Result<std::vector<ReadFilesResponse>> read_files(const ReadFilesRequest& request);

}  // namespace tessaro::handler
