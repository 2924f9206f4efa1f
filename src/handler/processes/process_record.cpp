#include "handler/processes/process_record.hpp"

#include <utility>

namespace tessaro::handler {

sql::Statement process_query(const std::vector<std::string>& conditions, std::vector<sql::Param> params) {
    std::string text =
        "SELECT v.VorgangNr, v.Datum, v.Problem, v.Vereinbarung, v.Kundentermin, v.KundenNr, v.KlassifizierungId, "
        "v.InternerVermittler, v.Zusatztext, v.KundenTermin_bis, v.VOSteuerNr, v.versorgungsartnr, "
        "v.MitarbeiterNr, v.FilialeNr FROM Vorgang v";
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        text += i == 0 ? " WHERE " : " AND ";
        text += conditions[i];
    }
    return {std::move(text), std::move(params)};
}

}  // namespace tessaro::handler
