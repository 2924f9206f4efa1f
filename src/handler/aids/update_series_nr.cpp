#include "handler/aids/update_series_nr.hpp"

#include <string>
#include <utility>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> update_series_nr(const UpdateRmSeriesNrRequest& request) {
    RETURN_IF_ERROR(sql::run(
        {"UPDATE Rehamittel SET SERIENNR = ? WHERE REHANR = " + std::to_string(request.rm_nr), {request.series_nr}}));
    return true;
}

}  // namespace tessaro::handler
