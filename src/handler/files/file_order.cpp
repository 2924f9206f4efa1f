#include "handler/files/file_order.hpp"

#include <string>

namespace tessaro::handler {

Result<std::vector<FileOrderResponse>> file_order(std::string_view body) {
    ASSIGN_OR_RETURN(const auto number, files::owner_number(body));
    return files::list_documents<FileOrderResponse>(
        {"Select\n   [StammdatenDateien].[StammDatenDateiNr],\n   [StammdatenDateien].[Kennung],\n   "
         "[StammdatenDateien].[IntNr],\n   [StammdatenDateien].[MitarbeiterNr],\n   [StammdatenDateien].[Dateiname],\n "
         "  "
         "[StammdatenDateien].[Datum],\n   [StammdatenDateien].[Beschreibung],\n   "
         "[StammdatenDateien].[SaveDateiname]\nFrom\n   [auftrag] Inner Join\n   [StammdatenDateien] "
         "On[StammdatenDateien].[IntNr] =\n           [auftrag].[AuftragNr]\nWhere\n   "
         "[StammdatenDateien].[Kennung] = 'AUF' And\n   [auftrag].[KundenNr] = " +
         std::to_string(number)});
}

}  // namespace tessaro::handler
