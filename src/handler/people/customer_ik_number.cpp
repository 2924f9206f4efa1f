#include "handler/people/customer_ik_number.hpp"

#include <cstdint>
#include <string>

#include "handler/people/customer_number.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<CustomerIkNumberResponse> customer_ik_number(std::string_view body) {
    ASSIGN_OR_RETURN(const std::uint32_t customer_nr, customer_number_of(body));
    // The payer is joined inner, its group outer.
    ASSIGN_OR_RETURN(auto rows, sql::run(sql::Where()
                                             .condition("p.KTNr = k.KKNR AND g.KTGruppeNr =* p.KTGruppeNr")
                                             .number("k.KundenNr", customer_nr)
                                             .statement("SELECT k.KundenNr, p.IKNr, p.KTGruppeNr, g.Bez "
                                                        "FROM Kunden k, Kostentraeger p, KtGruppe g WHERE ")));
    if (rows.empty()) return bad_request("Kein Kostenträger gefunden");
    return sql::row_to<CustomerIkNumberResponse>(rows.front());
}

}  // namespace tessaro::handler
