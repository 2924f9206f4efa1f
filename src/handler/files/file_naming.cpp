/*
 * Reads the one settings row that selects the naming of stored files and hands its columns on
 * without interpreting them.
 */
#include "handler/files/file_naming.hpp"

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<FileNamingResponse> file_naming() {
    ASSIGN_OR_RETURN(auto rows, sql::run({"Select\n   [ProgrammSchalter].[LfdNr],\n   [ProgrammSchalter].[Wert],\n   "
                                          "[ProgrammSchalter].[bez]\nFrom\n   [ProgrammSchalter]\nWhere\n   "
                                          "[ProgrammSchalter].[LfdNr] = 8"}));
    // Must come before front(), which needs at least one row.
    if (rows.empty()) return bad_request("Dateinamenvergabe nicht gefunden");
    return sql::row_to<FileNamingResponse>(rows.front());
}

}  // namespace tessaro::handler
