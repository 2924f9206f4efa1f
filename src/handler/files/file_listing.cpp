#include "handler/files/file_listing.hpp"

#include <string>

namespace tessaro::handler::files {

Result<std::uint32_t> owner_number(std::string_view body) {
    auto number = sql::to_number(body);
    if (!number) return bad_request("Ungültige Kundennummer " + std::string(body));
    return *number;
}

sql::Statement documents_of_owner(std::string_view kennung, std::uint32_t number) {
    return {
        "Select\n   [StammdatenDateien].[StammDatenDateiNr],\n   [StammdatenDateien].[Kennung],\n   "
        "[StammdatenDateien].[IntNr],\n   [StammdatenDateien].[MitarbeiterNr],\n   "
        "[StammdatenDateien].[Dateiname],\n   [StammdatenDateien].[Datum],\n   "
        "[StammdatenDateien].[Beschreibung],\n   [StammdatenDateien].[SaveDateiname]\nFrom\n   "
        "[StammdatenDateien]\nWhere\n   [StammdatenDateien].[Kennung] = '" +
        std::string(kennung) + "' And\n   [StammdatenDateien].[IntNr] = " + std::to_string(number)};
}

}  // namespace tessaro::handler::files
