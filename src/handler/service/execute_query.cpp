/*
 * Splits the body into statements, runs them in order and collects one set of rows for each.
 */
#include "handler/service/execute_query.hpp"

#include "log.hpp"
#include "sql/query_text.hpp"

namespace tessaro::handler {

Result<QueryResults> execute_query(std::string_view body) {
    auto logger = log::get("tessaro::handler::execute_query");
    QueryResults results;
    for (std::string_view statement : query::split_statements(body)) {
        logger->info("Executing SQL: {}", statement);
        // An error returns at once and drops the rows collected so far.
        ASSIGN_OR_RETURN(auto rows, sql::run_on_own_connection(sql::Statement{std::string(statement)}));
        // Works on the rows in place, so it must come before they are moved into the results.
        query::apply_value_text(rows);
        results.push_back(std::move(rows));
    }
    return results;
}

}  // namespace tessaro::handler
