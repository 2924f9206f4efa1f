#include "handler/people/get_customer.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {
namespace {

// Every customer row survives a missing payer, payer group or prescriber (outer joins).
constexpr std::string_view customers =
    "SELECT k.KundenNr, k.NAME1, k.NAME2, k.NAME3, k.NAME4, k.EMAIL, k.STRASSE, k.PLZ, k.ORT, k.TELEFON1, "
    "k.TELEFON2, k.TELEFAX, k.KGEBDAT, k.KKNR, k.MGL_NR1, k.ErwStatus, k.Zuzahlungsbefreiung, "
    "k.ZuzahlBefreiung_von, k.ZuzahlBefreiung_bis, kt.IKNr, g.Bez, v.VA_NR "
    "FROM Kunden k, Kostentraeger kt, KtGruppe g, verordner v WHERE ";
constexpr std::string_view joins =
    "kt.KTNr =* k.KKNR AND g.KTGruppeNr =* kt.KTGruppeNr AND v.VerordnerNr =* k.VerordnerNr";

}  // namespace

Result<std::vector<GetCustomerResponse>> get_customer(const GetCustomerRequest& request) {
    sql::Where where;
    where.condition(joins);
    if (request.customer_number) {
        where.number("k.KundenNr", *request.customer_number);
    } else {
        // The "%" is appended to the value: wildcards the user typed keep their LIKE meaning.
        if (request.name1) where.bound("k.NAME1", " LIKE ", *request.name1 + "%");
        if (request.name2) where.bound("k.NAME2", " LIKE ", *request.name2 + "%");
        if (request.birthday) where.bound("k.KGEBDAT", *request.birthday);
        if (request.mgl_nr) where.bound("k.MGL_NR1", *request.mgl_nr);
    }
    ASSIGN_OR_RETURN(auto rows, sql::run(where.statement(customers)));
    return sql::rows_to<GetCustomerResponse>(rows);
}

}  // namespace tessaro::handler
