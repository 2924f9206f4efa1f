#include "handler/people/get_customer.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "sql/sql.hpp"

namespace tessaro::handler {
namespace {

// Every customer row survives a missing payer, payer group or prescriber (outer joins).
constexpr std::string_view customers =
    "SELECT k.KundenNr, k.NAME1, k.NAME2, k.NAME3, k.NAME4, k.EMAIL, k.STRASSE, k.PLZ, k.ORT, k.TELEFON1, "
    "k.TELEFON2, k.TELEFAX, k.KGEBDAT, k.KKNR, k.MGL_NR1, k.ErwStatus, k.Zuzahlungsbefreiung, "
    "k.ZuzahlBefreiung_von, k.ZuzahlBefreiung_bis, kt.IKNr, g.Bez, v.VA_NR "
    "FROM Kunden k, Kostentraeger kt, KtGruppe g, verordner v "
    "WHERE kt.KTNr =* k.KKNR AND g.KTGruppeNr =* kt.KTGruppeNr AND v.VerordnerNr =* k.VerordnerNr";

}  // namespace

Result<std::vector<GetCustomerResponse>> get_customer(const GetCustomerRequest& request) {
    sql::Statement statement{std::string(customers)};
    if (request.customer_number) {
        statement.text += " AND k.KundenNr = " + std::to_string(*request.customer_number);
    } else {
        // The "%" is appended to the value: wildcards the user typed keep their LIKE meaning.
        if (request.name1) {
            statement.text += " AND k.NAME1 LIKE ?";
            statement.params.push_back(*request.name1 + "%");
        }
        if (request.name2) {
            statement.text += " AND k.NAME2 LIKE ?";
            statement.params.push_back(*request.name2 + "%");
        }
        if (request.birthday) {
            statement.text += " AND k.KGEBDAT = ?";
            statement.params.push_back(*request.birthday);
        }
        if (request.mgl_nr) {
            statement.text += " AND k.MGL_NR1 = ?";
            statement.params.push_back(*request.mgl_nr);
        }
    }
    ASSIGN_OR_RETURN(auto rows, sql::run(statement));
    return sql::rows_to<GetCustomerResponse>(rows);
}

}  // namespace tessaro::handler
