#include "handler/files/file_upload.hpp"

#include "handler/files/base64.hpp"
#include "handler/files/document_store.hpp"
#include "handler/files/file_io.hpp"

namespace tessaro::handler {

Result<std::uint32_t> file_upload(const FileUploadRequest& request) {
    if (!files::is_plain_name(request.filename)) return files::refused_name();
    ASSIGN_OR_RETURN(const auto content, files::checked_base64(request.base64));
    ASSIGN_OR_RETURN(const auto stored,
                     files::create_stored_file({request.identifier, request.int_nr, request.employee_number,
                                                request.filename, request.description}));
    auto decoded = [&](const files::Sink& sink) { return files::base64_decode(content, sink); };
    if (auto written = files::write_file_replacing(stored.place, decoded); !written) {
        files::undo_document_row(stored.number);
        return std::unexpected(std::move(written.error()));
    }
    return stored.number;
}

}  // namespace tessaro::handler
