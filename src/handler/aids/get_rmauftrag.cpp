/*
 * Reads one order together with its first position in a single statement. The body must spell a
 * number before the database is asked. The inner join yields a row only if both order and position
 * exist, so one empty check covers both cases.
 */
#include "handler/aids/get_rmauftrag.hpp"

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<GetRmAuftragResponse> get_rmauftrag(std::string_view body) {
    // From here on the parsed number is used, so the raw body never becomes part of the statement.
    auto order_nr = sql::to_number(body);
    if (!order_nr) return bad_request("Ungültige Auftragsnummer");

    // The select list follows the member order of GetRmAuftragResponse; change both together.
    ASSIGN_OR_RETURN(
        auto rows,
        sql::run(sql::Where()
                     .condition("p.AuftragNr = a.AuftragNr")
                     .number("a.AuftragNr", *order_nr)
                     .number("p.LfdNr", 1)
                     .statement("SELECT a.AuftragNr, a.Datum, a.Betreff, a.KDNAME1, a.KDNAME2, p.AUPosition, "
                                "p.Leistungskennziffer, a.KundenNr, p.RehaNr, p.FallVNr, p.FallVArtNr, "
                                "p.RMSperre, a.KTTyp, a.KTNr, p.VersorgungsZeitraumVon, "
                                "p.VersorgungsZeitraumBis, p.IntArtikelNr, p.GPreisNetto, a.filialenr "
                                "FROM auftrag a, AuftragsPosition p WHERE ")));
    if (rows.empty()) return not_found("Kein Auftrag gefunden");
    return sql::row_to<GetRmAuftragResponse>(rows.front());
}

}  // namespace tessaro::handler
