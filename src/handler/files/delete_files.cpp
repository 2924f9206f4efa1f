#include "handler/files/delete_files.hpp"

#include "handler/files/file_io.hpp"
#include "platform/platform.hpp"

namespace tessaro::handler {

Result<bool> delete_files(const ReadFilesRequest& request) {
    for (const auto& name : request.files)
        RETURN_IF_ERROR(files::delete_file(platform::path_of(named_file_path(request, name))));
    return true;
}

}  // namespace tessaro::handler
