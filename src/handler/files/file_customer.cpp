#include "handler/files/file_customer.hpp"

#include "sql/business_codes.hpp"

namespace tessaro::handler {

Result<std::vector<FileCustomerResponse>> file_customer(std::string_view body) {
    ASSIGN_OR_RETURN(const auto number, files::owner_number(body));
    return files::list_documents<FileCustomerResponse>(
        files::documents_of_owner(sql::codes::documents::customer, number));
}

}  // namespace tessaro::handler
