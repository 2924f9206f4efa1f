/*
 * Reads the check plan rows of one aid from RehaSTK with a single statement filtered by the aid
 * number.
 */
#include "handler/aids/get_stk.hpp"

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::vector<GetStkResult>> get_stk(const GetStkRequest& request) {
    ASSIGN_OR_RETURN(auto rows, sql::run(sql::Where()
                                             .number("[RehaSTK].[RehaNr]", request.reha_nr)
                                             .statement("Select [RehaSTK].[RehaNr], [RehaSTK].[STKArtNr], "
                                                        "[RehaSTK].[STKDurchfuehren], [RehaSTK].[STKTage], "
                                                        "[RehaSTK].[Vorschlag] From [RehaSTK] Where ")));
    // No rows is a valid answer here: the caller gets an empty list and not a not-found error.
    return sql::rows_to<GetStkResult>(rows);
}

}  // namespace tessaro::handler
