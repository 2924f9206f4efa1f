#include "handler/aids/update_rehamittel.hpp"

#include <string>
#include <utility>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::nullptr_t> update_rehamittel(const UpdateRehamittelRequest& request) {
    const std::string place = std::to_string(request.storage_place_number);
    ASSIGN_OR_RETURN(auto places,
                     sql::run({"SELECT l.LagerortNr, l.Bez FROM Lagerort l WHERE l.LagerortNr = " + place}));
    if (places.empty()) return fail("Ungültige Lagerort Nummer", 400);
    RETURN_IF_ERROR(sql::run(
        {"UPDATE Rehamittel SET lagerortnr = " + place + " WHERE REHANR = " + std::to_string(request.reha_nr)}));
    return nullptr;
}

}  // namespace tessaro::handler
