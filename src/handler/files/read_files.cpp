#include "handler/files/read_files.hpp"

#include "handler/files/base64.hpp"
#include "handler/files/file_io.hpp"
#include "platform/platform.hpp"

namespace tessaro::handler {

std::string named_file_path(const ReadFilesRequest& request, const std::string& name) {
    return request.base_path + "/" + name;
}

Result<std::vector<ReadFilesResponse>> read_files(const ReadFilesRequest& request) {
    std::vector<ReadFilesResponse> contents;
    contents.reserve(request.files.size());
    for (const auto& name : request.files) {
        ASSIGN_OR_RETURN(auto content, files::read_regular_file(platform::path_of(named_file_path(request, name))));
        files::base64_encode_in_place(content);
        contents.push_back({name, std::move(content)});
    }
    return contents;
}

}  // namespace tessaro::handler
