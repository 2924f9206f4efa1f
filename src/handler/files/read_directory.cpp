#include "handler/files/read_directory.hpp"

#include <filesystem>

#include "handler/files/file_io.hpp"
#include "platform/platform.hpp"
#include "utf8.hpp"

namespace tessaro::handler {

namespace fs = std::filesystem;

Result<std::vector<std::string>> read_directory(std::string_view body) {
    std::error_code error;
    fs::directory_iterator entries(platform::path_of(body), error);
    if (error) return bad_request("Ungültiges Verzeichnis");
    std::vector<std::string> paths;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        std::string path = platform::entry_text(body, entries->path());
        if (!utf8_error(path)) paths.push_back(std::move(path));
    }
    if (error) return internal(files::os_error_text(error));
    return paths;
}

}  // namespace tessaro::handler
