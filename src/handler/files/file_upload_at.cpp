#include "handler/files/file_upload_at.hpp"

#include <filesystem>

#include "handler/files/base64.hpp"
#include "handler/files/document_place.hpp"
#include "handler/files/document_store.hpp"
#include "handler/files/file_io.hpp"
#include "platform/platform.hpp"

namespace tessaro::handler {

Result<FileNameResponse> file_upload_at(const FileUploadAtRequest& request) {
    if (!files::is_plain_name(request.filename)) return files::refused_name();
    const std::filesystem::path directory = platform::path_of(request.directory) / std::to_string(request.task_id);
    RETURN_IF_ERROR(files::make_directories(directory));
    ASSIGN_OR_RETURN(const auto checked, files::checked_base64(request.base64));
    // Decoded into the file piece by piece: never whole in memory beside its base64 text.
    auto content = [&](const files::Sink& sink) { return files::base64_decode(checked, sink); };

    if (request.override) {
        RETURN_IF_ERROR(files::write_file_replacing(directory / platform::path_of(request.filename), content));
        return FileNameResponse{};
    }
    ASSIGN_OR_RETURN(
        auto written,
        files::write_file_new(
            directory,
            [&](std::uint64_t i) { return i == 0 ? request.filename : files::numbered_name(request.filename, i - 1); },
            content));
    if (written == request.filename) return FileNameResponse{};
    return FileNameResponse{std::move(written)};
}

}  // namespace tessaro::handler
