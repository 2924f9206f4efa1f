/*
 * Looks up payers by IK number; the body is passed as a bound parameter and never becomes part of
 * the SQL text.
 */
#include "handler/people/get_payer.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::vector<Payer>> get_payer(std::string_view body) {
    ASSIGN_OR_RETURN(auto rows, sql::run({"SELECT KTNr, NAME1, NAME2, NAME3, NAME4 FROM Kostentraeger WHERE IKNr = ?",
                                          {std::string(body)}}));
    return sql::rows_to<Payer>(rows);
}

}  // namespace tessaro::handler
