/*
 * Turns a request body into an owner number and builds the query for that owner's documents in
 * StammdatenDateien. The condition is built apart from the column list, so other statements can
 * use it with their own owner column. Nothing is run here.
 */
#include "handler/files/file_listing.hpp"

#include <string>

namespace tessaro::handler::files {

Result<std::uint32_t> owner_number(std::string_view body) {
    // A body that to_number cannot convert is quoted back in the error.
    auto number = sql::to_number(body);
    if (!number) return bad_request("Ungültige Kundennummer " + std::string(body));
    return *number;
}

sql::Where of_owner(std::string_view kennung, std::string_view owner_column, std::uint32_t number) {
    return sql::Where(" = ", " And\n   ").quoted("[StammdatenDateien].[Kennung]", kennung).number(owner_column, number);
}

sql::Statement documents_of_owner(std::string_view kennung, std::uint32_t number) {
    // The text ends after "Where" because the condition follows it.
    return of_owner(kennung, "[StammdatenDateien].[IntNr]", number)
        .statement(
            "Select\n   [StammdatenDateien].[StammDatenDateiNr],\n   [StammdatenDateien].[Kennung],\n   "
            "[StammdatenDateien].[IntNr],\n   [StammdatenDateien].[MitarbeiterNr],\n   "
            "[StammdatenDateien].[Dateiname],\n   [StammdatenDateien].[Datum],\n   "
            "[StammdatenDateien].[Beschreibung],\n   [StammdatenDateien].[SaveDateiname]\nFrom\n   "
            "[StammdatenDateien]\nWhere\n   ");
}

}  // namespace tessaro::handler::files
