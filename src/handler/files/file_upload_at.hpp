#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct FileUploadAtRequest {
    std::string directory;
    std::uint32_t task_id;  // the subdirectory below `directory`
    std::string filename;
    bool override;      // true: replace a file of that name; false: take a free name
    json::Text base64;  // refers to the request's text
};
TESSARO_RECORD_DOC(FileUploadAtRequest,
                   "A file to write into a directory of the server, outside the document store; all members required.",
                   (directory,
                    "Base directory on the server (any path the service may write; relative to its working directory "
                    "unless absolute)."),
                   (task_id, "Number of the subdirectory below `directory`, created when missing."),
                   (filename, "Plain file name (no `/`, `\\`, `:`; not empty, `.` or `..`)."),
                   (override,
                    "true: replace a file of that name; false: take the free name `stem_0.ext`, `stem_1.ext`, ..."),
                   (base64, "The content, base64 (RFC 4648, standard alphabet, with padding, no line breaks)."))

struct FileNameResponse {
    std::optional<std::string> new_filename;  // the name written when the one asked for was taken
};
TESSARO_RECORD_DOC(FileNameResponse, "Where the file was written.",
                   (new_filename,
                    "The name written when the one asked for was taken (for example `Lieferschein_0.pdf`); null "
                    "when the file got the name asked for."))

// POST /files/upload_at: writes a file into `directory`/`task_id` (created when missing), outside
// the document store. Without override a taken name gives stem_0.ext, stem_1.ext, ... (a name
// without extension stem_0, ...), and no existing file is replaced, also by a parallel upload.
// The file name must be a plain name (400 "Ungültiger Dateiname"); `directory` is any path.
// The content is decoded into the file piece by piece: it is never whole in memory beside its
// base64 text.
[[nodiscard]] Result<FileNameResponse> file_upload_at(const FileUploadAtRequest& request);

}  // namespace tessaro::handler
