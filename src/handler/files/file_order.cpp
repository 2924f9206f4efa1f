#include "handler/files/file_order.hpp"

#include <string>

#include "sql/business_codes.hpp"

namespace tessaro::handler {

Result<std::vector<FileOrderResponse>> file_order(std::string_view body) {
    ASSIGN_OR_RETURN(const auto number, files::owner_number(body));
    return files::list_documents<FileOrderResponse>(
        files::of_owner(sql::codes::order_document, "[auftrag].[KundenNr]", number)
            .statement("Select\n   [StammdatenDateien].[StammDatenDateiNr],\n   [StammdatenDateien].[Kennung],\n   "
                       "[StammdatenDateien].[IntNr],\n   [StammdatenDateien].[MitarbeiterNr],\n   "
                       "[StammdatenDateien].[Dateiname],\n   [StammdatenDateien].[Datum],\n   "
                       "[StammdatenDateien].[Beschreibung],\n   [StammdatenDateien].[SaveDateiname]\nFrom\n   "
                       "[auftrag] Inner Join\n   [StammdatenDateien] On[StammdatenDateien].[IntNr] =\n           "
                       "[auftrag].[AuftragNr]\nWhere\n   "));
}

}  // namespace tessaro::handler
