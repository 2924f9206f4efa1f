#include "handler/files/file_download.hpp"

#include "handler/files/base64.hpp"
#include "handler/files/document_place.hpp"
#include "handler/files/document_store.hpp"
#include "handler/files/file_io.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::string> file_download(std::string_view body) {
    const auto not_found = [] { return bad_request("Datei nicht gefunden"); };
    // The number goes into the statement and the path in its plain form ("012001" is 12001).
    const auto number = files::parse_document_number(body);
    if (!number) return not_found();

    ASSIGN_OR_RETURN(auto rows, sql::run(sql::Where()
                                             .number("[StammdatenDateien].[StammDatenDateiNr]", *number)
                                             .statement("Select\n   [StammdatenDateien].[Dateiname],\n   "
                                                        "[StammdatenDateien].[SaveDateiname]\nFrom\n   "
                                                        "[StammdatenDateien]\nWhere\n   ")));
    if (rows.empty() || rows.front().size() < 2) return not_found();
    const sql::Row& row = rows.front();
    if (!row[0] && !row[1]) return not_found();

    ASSIGN_OR_RETURN(auto place, files::find_stored_file(*number, row[0], row[1]));
    if (!place) return not_found();
    ASSIGN_OR_RETURN(auto content, files::read_regular_file(*place));
    files::base64_encode_in_place(content);
    return content;
}

}  // namespace tessaro::handler
