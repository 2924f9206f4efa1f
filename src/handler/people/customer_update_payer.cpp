#include "handler/people/customer_update_payer.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> customer_update_payer(const CustomerUpdatePayerRequest& request) {
    RETURN_IF_ERROR(sql::run(sql::Statement{"UPDATE Kunden SET KKNR=" + std::to_string(request.kt_nr) +
                                            " WHERE KundenNr=" + std::to_string(request.customer_nr)}));
    return true;
}

}  // namespace tessaro::handler
