#include "handler/aids/get_stk.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::vector<GetStkResult>> get_stk(const GetStkRequest& request) {
    ASSIGN_OR_RETURN(auto rows,
                     sql::run({"Select [RehaSTK].[RehaNr], [RehaSTK].[STKArtNr], [RehaSTK].[STKDurchfuehren], "
                               "[RehaSTK].[STKTage], [RehaSTK].[Vorschlag] From [RehaSTK] "
                               "Where [RehaSTK].[RehaNr] = " +
                               std::to_string(request.reha_nr)}));
    return sql::rows_to<GetStkResult>(rows);
}

}  // namespace tessaro::handler
