#include "handler/files/file_process.hpp"

#include <string>

#include "sql/business_codes.hpp"

namespace tessaro::handler {

Result<std::vector<FileProcessResponse>> file_process(std::string_view body) {
    ASSIGN_OR_RETURN(const auto number, files::owner_number(body));
    return files::list_documents<FileProcessResponse>(
        files::of_owner(sql::codes::documents::process, "[Vorgang].[KundenNr]", number)
            .statement("Select\n   [StammdatenDateien].[StammDatenDateiNr],\n   [StammdatenDateien].[Kennung],\n   "
                       "[StammdatenDateien].[IntNr],\n   [StammdatenDateien].[MitarbeiterNr],\n   "
                       "[StammdatenDateien].[Dateiname],\n   [StammdatenDateien].[Datum],\n   "
                       "[StammdatenDateien].[Beschreibung],\n   [StammdatenDateien].[SaveDateiname],\n   "
                       "[Vorgang].[KundenNr]\nFrom\n   [StammdatenDateien] Inner Join\n   "
                       "[Vorgang] On[StammdatenDateien].[IntNr] =[Vorgang].[VorgangNr]\nWhere\n   "));
}

}  // namespace tessaro::handler
