#include "handler/aids/update_series_nr.hpp"

#include <string>
#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> update_series_nr(const UpdateRmSeriesNrRequest& request) {
    sql::Columns set;
    set.bound("SERIENNR", request.series_nr);
    RETURN_IF_ERROR(sql::run(std::move(set).update("Rehamittel", sql::Where().number("REHANR", request.rm_nr))));
    return true;
}

}  // namespace tessaro::handler
