#include "handler/files/files_save_directory.hpp"

#include "handler/files/document_store.hpp"

namespace tessaro::handler {

Result<std::string> files_save_directory() {
    ASSIGN_OR_RETURN(auto directory, files::get_save_directory());
    if (!directory) return bad_request("Ablageverzeichnis nicht gefunden");
    return std::move(*directory);
}

}  // namespace tessaro::handler
