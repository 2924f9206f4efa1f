/*
 * Searches articles with one text: double quotes are dropped, the rest is compared with ten
 * columns in a single OR condition, and a text of nine characters is also tried as a composed
 * article code. Because all searches share one statement, an article matching in several columns
 * still comes back once. A failed statement returns its error, and an empty result becomes a
 * not-found answer instead of an empty list.
 */
#include "handler/aids/get_article.hpp"

#include <string>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::vector<GetArticleResponse>> get_article(std::string_view body) {
    std::string s;
    for (const char c : body)
        if (c != '"') s += c;

    // The select list runs in the order of the members of GetArticleResponse, so a new column
    // needs its member at the same place. The left joins keep an article without a supplier or
    // unit row.
    sql::Statement query{
        "SELECT Artikel.IntArtikelNr, Artikel.WarengruppeNr, Artikel.ArtikelNr, Artikel.GTIN, Artikel.EAN, "
        "Artikel.SaniZentralNummer, Artikel.PharmaZentralNummer, Artikel.alternnr, Artikel.himi_nr, "
        "Artikel.LfArtikelNr, Artikel.HstArtikelNr, Artikel.LieferantNr, Lieferant.KURZNAME, Lieferant.NAME1, "
        "Lieferant.NAME2, Lieferant.SaniLieferantenNummer, Artikel.KurzBez, Artikel.Bez1, Artikel.Bez2, "
        "Artikel.Bez3, Artikel.Eigenschaft1, Artikel.Eigenschaft2, Artikel.Eigenschaft3, Artikel.MWST_VH0, "
        "Artikel.VkNettoPrv, Artikel.VkBruttoPrv, Mengeneinheit.Bez, Mengeneinheit.Stueckanzahl "
        "FROM Artikel LEFT JOIN Lieferant ON Artikel.LieferantNr = Lieferant.LieferantNr "
        "LEFT JOIN Mengeneinheit ON Artikel.mengeneinheitid = Mengeneinheit.MengeneinheitId "
        "WHERE Artikel.GTIN = ? OR Artikel.EAN = ? OR Artikel.SaniZentralNummer = ? "
        "OR Artikel.PharmaZentralNummer = ? OR Artikel.alternnr = ? OR Artikel.LfArtikelNr = ? "
        "OR Artikel.himi_nr LIKE ? OR Artikel.KurzBez LIKE ? OR Artikel.Bez1 LIKE ? OR Artikel.Bez2 LIKE ?"};
    // Parameters are bound by position and must follow the question marks: six exact values, one
    // prefix for himi_nr, three fragments for the names.
    for (int i = 0; i < 6; ++i) query.params.emplace_back(s);
    query.params.emplace_back(s + "%");
    for (int i = 0; i < 3; ++i) query.params.emplace_back("%" + s + "%");

    // The article code: product group in the first five characters, article number in the last four.
    if (s.size() == 9) {
        // For example, 123456789 splits into group 12345 and article 6789. If either part is no
        // number, the code search is left out and the other conditions still run.
        const auto group = sql::to_number(std::string_view(s).substr(0, 5));
        const auto article = sql::to_number(std::string_view(s).substr(5));
        if (group && article) {
            sql::Where code;
            code.number("Artikel.ArtikelNr", *article).number("Artikel.WarengruppeNr", *group);
            // Only the text of the condition is appended, so the ten parameters above keep their
            // places.
            query.text += " OR (" + code.text() + ")";
        }
    }

    ASSIGN_OR_RETURN(auto rows, sql::run(query));
    if (rows.empty()) return not_found("Kein Artikel gefunden");
    return sql::rows_to<GetArticleResponse>(rows);
}

}  // namespace tessaro::handler
