#include "handler/aids/get_rehamittel.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "sql/sql.hpp"

namespace tessaro::handler {
namespace {

// The aid and its product group, status and storage place; an aid lacking any of those is kept.
constexpr std::string_view lookup =
    "SELECT rm.REHANR, rm.KURZBEZEICHNUNG, rm.BEZEICHNUNG1, rm.BEZEICHNUNG2, rm.MODELL, rm.FAHRGNR, rm.SERIENNR, "
    "rm.SITZBREITE, rm.SONSTIGES, rm.REGISTERNUMMER, rm.inventarnr, rm.HIMI_NR, w.WarengruppeNr, w.Name, "
    "rm.STATUS, rs.BEZEICHNUNG, l.Bez, l.LagerortNr, rm.KTNR, rm.EIGEN, rm.KUNDENNR "
    "FROM Rehamittel rm, Warengruppe w, REHASTATUS rs, Lagerort l "
    "WHERE w.WarengruppeNr =* rm.WARENGRUPPENR AND rs.STATUS =* rm.STATUS AND l.LagerortNr =* rm.lagerortnr AND ";

}  // namespace

Result<RmResponse> get_rehamittel(const RmRequest& request) {
    // In the order they are tried. The aid number is compared as a number: the database converts
    // the text, and a text that spells no number fails the statement.
    const std::array<std::pair<bool, std::string_view>, 3> searches{{
        {request.search_reha_nr, "rm.REHANR = ?"},
        {request.search_register_number, "rm.REGISTERNUMMER = ?"},
        {request.search_inventory_number, "rm.inventarnr = ?"},
    }};
    if (!request.search_reha_nr && !request.search_register_number && !request.search_inventory_number)
        return bad_request("Es muss mindestens einen Suchparameter geben");

    for (const auto& [enabled, condition] : searches) {
        if (!enabled) continue;
        ASSIGN_OR_RETURN(auto rows, sql::run({std::string(lookup) + std::string(condition), {request.number}}));
        if (!rows.empty()) return sql::row_to<RmResponse>(rows.front());
    }
    return refusal("Rehamittel nicht gefunden");
}

}  // namespace tessaro::handler
