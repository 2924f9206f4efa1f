#include "handler/files/file_process.hpp"

#include <string>

namespace tessaro::handler {

Result<std::vector<FileProcessResponse>> file_process(std::string_view body) {
    ASSIGN_OR_RETURN(const auto number, files::owner_number(body));
    return files::list_documents<FileProcessResponse>(
        {"Select\n   [StammdatenDateien].[StammDatenDateiNr],\n   [StammdatenDateien].[Kennung],\n   "
         "[StammdatenDateien].[IntNr],\n   [StammdatenDateien].[MitarbeiterNr],\n   [StammdatenDateien].[Dateiname],\n "
         "  "
         "[StammdatenDateien].[Datum],\n   [StammdatenDateien].[Beschreibung],\n   "
         "[StammdatenDateien].[SaveDateiname],\n   [Vorgang].[KundenNr]\nFrom\n   [StammdatenDateien] Inner Join\n   "
         "[Vorgang] On[StammdatenDateien].[IntNr] =[Vorgang].[VorgangNr]\nWhere\n   "
         "[StammdatenDateien].[Kennung] = 'VOR' And\n   [Vorgang].[KundenNr] = " +
         std::to_string(number)});
}

}  // namespace tessaro::handler
