#include "handler/processes/process_record.hpp"

namespace tessaro::handler {

sql::Statement process_query(const sql::Where& where) {
    return where.statement_if_any(
        "SELECT v.VorgangNr, v.Datum, v.Problem, v.Vereinbarung, v.Kundentermin, v.KundenNr, v.KlassifizierungId, "
        "v.InternerVermittler, v.Zusatztext, v.KundenTermin_bis, v.VOSteuerNr, v.versorgungsartnr, "
        "v.MitarbeiterNr, v.FilialeNr FROM Vorgang v");
}

}  // namespace tessaro::handler
