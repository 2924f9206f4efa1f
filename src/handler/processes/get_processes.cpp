/*
 * Lists processes by up to three optional filters, each added to the condition only when sent.
 * Finding none is not turned into an error here, unlike in get_process.
 */
#include "handler/processes/get_processes.hpp"

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::vector<GetProcessResponse>> get_processes(const GetProcessesRequest& request) {
    sql::Where where;
    if (request.classification) where.number("v.KlassifizierungId", *request.classification);
    // Both date limits are inclusive.
    if (request.date_from) where.bound("v.Datum", " >= ", *request.date_from);
    if (request.date_to) where.bound("v.Datum", " <= ", *request.date_to);
    ASSIGN_OR_RETURN(auto rows, sql::run(process_query(where)));
    return sql::rows_to<GetProcessResponse>(rows);
}

}  // namespace tessaro::handler
