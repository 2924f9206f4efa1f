#include "handler/processes/get_processes.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::vector<GetProcessResponse>> get_processes(const GetProcessesRequest& request) {
    std::vector<std::string> conditions;
    std::vector<sql::Param> params;
    if (request.classification)
        conditions.push_back("v.KlassifizierungId = " + std::to_string(*request.classification));
    if (request.date_from) {
        conditions.push_back("v.Datum >= ?");
        params.push_back(*request.date_from);
    }
    if (request.date_to) {
        conditions.push_back("v.Datum <= ?");
        params.push_back(*request.date_to);
    }
    ASSIGN_OR_RETURN(auto rows, sql::run(process_query(conditions, std::move(params))));
    return sql::rows_to<GetProcessResponse>(rows);
}

}  // namespace tessaro::handler
