#include "handler/files/file_rm.hpp"

#include "sql/business_codes.hpp"

namespace tessaro::handler {

Result<std::vector<FileRmResponse>> file_rm(std::string_view body) {
    ASSIGN_OR_RETURN(const auto number, files::owner_number(body));
    return files::list_documents<FileRmResponse>(files::documents_of_owner(sql::codes::documents::aid, number));
}

}  // namespace tessaro::handler
