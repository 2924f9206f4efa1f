#include "handler/files/file_upload.hpp"

#include "handler/files/base64.hpp"
#include "handler/files/document_store.hpp"
#include "handler/files/file_io.hpp"

namespace tessaro::handler {

Result<std::uint32_t> file_upload(FileUploadRequest request) {
    if (!files::is_plain_name(request.filename)) return files::refused_name();
    std::string content = std::move(request.base64);
    RETURN_IF_ERROR(files::base64_decode_in_place(content));
    ASSIGN_OR_RETURN(const auto stored,
                     files::create_stored_file({request.identifier, request.int_nr, request.employee_number,
                                                request.filename, request.description}));
    if (auto written = files::write_file_replacing(stored.place, content); !written) {
        files::undo_document_row(stored.number);
        return std::unexpected(std::move(written.error()));
    }
    return stored.number;
}

}  // namespace tessaro::handler
