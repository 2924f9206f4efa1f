#include "handler/aids/update_rehamittel.hpp"

#include <string>
#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::nullptr_t> update_rehamittel(const UpdateRehamittelRequest& request) {
    ASSIGN_OR_RETURN(auto places, sql::run(sql::Where()
                                               .number("l.LagerortNr", request.storage_place_number)
                                               .statement("SELECT l.LagerortNr, l.Bez FROM Lagerort l WHERE ")));
    if (places.empty()) return fail("Ungültige Lagerort Nummer", 400);
    sql::Columns set;
    set.number("lagerortnr", request.storage_place_number);
    RETURN_IF_ERROR(sql::run(std::move(set).update("Rehamittel", sql::Where().number("REHANR", request.reha_nr))));
    return nullptr;
}

}  // namespace tessaro::handler
