#include "handler/people/update_customer_key.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> update_customer_key(const UpdateCustomerKeyRequest& request) {
    const std::string customer = std::to_string(request.customer_number);
    const std::string key = std::to_string(request.customer_key_nr);
    sql::Statement statement{request.delete_ ? "DELETE FROM ZKdKundenSchluessel WHERE ZKdKundenSchluessel.KundenNr = " +
                                                   customer + " AND ZKdKundenSchluessel.KundenSchlNr = " + key
                                             : "INSERT INTO ZKdKundenSchluessel (KundenNr, KundenSchlNr) VALUES (" +
                                                   customer + ", " + key + ")"};
    RETURN_IF_ERROR(sql::run(statement));
    return true;
}

}  // namespace tessaro::handler
