/*
 * Declares the article search and the record it answers with, one record per matching article. The
 * members fall into three groups by source table: the article itself, its supplier and its unit of
 * measure. The last two come from left joins, so they can be empty while the article's own members
 * are filled. Keep the members in the order of the select list in get_article.
 */
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// A sales article with its supplier and unit of measure; every member the column text.
struct GetArticleResponse {
    std::optional<std::string> int_article_nr;
    std::optional<std::string> product_group_nr;
    std::optional<std::string> article_nr;
    // Compared with the search text as a whole, like ean, szn, pzn, alt_nr and lf_article_nr; a
    // part of the number finds nothing through these columns.
    std::optional<std::string> gtin;
    std::optional<std::string> ean;
    std::optional<std::string> szn;
    std::optional<std::string> pzn;
    std::optional<std::string> alt_nr;
    // Matched from its beginning: the text 18.50 finds 18.50.02 through this column, the text
    // 50.02 does not.
    std::optional<std::string> himi_nr;
    std::optional<std::string> lf_article_nr;
    // Returned for information and not among the searched columns, unlike lf_article_nr.
    std::optional<std::string> hst_article_nr;
    // Read from the article and not from the joined supplier, so it can hold a number even when no
    // Lieferant row exists for it.
    std::optional<std::string> supplier_nr;
    // This and the next three members come from the supplier row and are all empty when the join
    // finds none.
    std::optional<std::string> supplier_short_name;
    std::optional<std::string> supplier_name1;
    std::optional<std::string> supplier_name2;
    std::optional<std::string> supplier_sani_nr;
    // Searched for the text at any place within it, as are desc1 and desc2.
    std::optional<std::string> short_desc;
    std::optional<std::string> desc1;
    std::optional<std::string> desc2;
    // Not searched, so a word that stands only in this line does not find the article.
    std::optional<std::string> desc3;
    std::optional<std::string> property1;
    std::optional<std::string> property2;
    std::optional<std::string> property3;
    std::optional<std::string> mwst_vh0;
    // Kept as text like the gross price, so no conversion to a floating-point value can alter its
    // digits on the way to the caller.
    std::optional<std::string> vk_net_prv;
    std::optional<std::string> vk_gross_prv;
    // Empty together with unit_of_measure_amount when the article's unit has no row in
    // Mengeneinheit.
    std::optional<std::string> unit_of_measure_desc;
    std::optional<std::string> unit_of_measure_amount;
};
TESSARO_RECORD_DOC(
    GetArticleResponse,
    "A sales article (`Artikel`) with its supplier (`Lieferant`) and unit of measure (`Mengeneinheit`); every "
    "member the column's text, null for NULL (numbers and prices included).",
    (int_article_nr, "Internal article number: `Artikel.IntArtikelNr`."),
    (product_group_nr, "Product group: `Artikel.WarengruppeNr`."),
    (article_nr, "Article number within the product group: `Artikel.ArtikelNr`."),
    (gtin, "GTIN barcode: `Artikel.GTIN`."), (ean, "EAN barcode: `Artikel.EAN`."),
    (szn, "Medical-supply central number: `Artikel.SaniZentralNummer`."),
    (pzn, "Pharmacy central number (PZN): `Artikel.PharmaZentralNummer`."),
    (alt_nr, "Alternative article number: `Artikel.alternnr`."),
    (himi_nr, "Number in the aid catalogue (Hilfsmittelnummer): `Artikel.himi_nr`."),
    (lf_article_nr, "The supplier's article number: `Artikel.LfArtikelNr`."),
    (hst_article_nr, "The manufacturer's article number: `Artikel.HstArtikelNr`."),
    (supplier_nr, "Supplier: `Artikel.LieferantNr`."),
    (supplier_short_name, "Short name of the supplier: `Lieferant.KURZNAME`."),
    (supplier_name1, "First name line of the supplier: `Lieferant.NAME1`."),
    (supplier_name2, "Second name line of the supplier: `Lieferant.NAME2`."),
    (supplier_sani_nr, "The supplier's medical-supply number: `Lieferant.SaniLieferantenNummer`."),
    (short_desc, "Short name: `Artikel.KurzBez`."), (desc1, "First description line: `Artikel.Bez1`."),
    (desc2, "Second description line: `Artikel.Bez2`."), (desc3, "Third description line: `Artikel.Bez3`."),
    (property1, "First property (for example a size): `Artikel.Eigenschaft1`."),
    (property2, "Second property: `Artikel.Eigenschaft2`."), (property3, "Third property: `Artikel.Eigenschaft3`."),
    (mwst_vh0, "VAT indicator: `Artikel.MWST_VH0` (`V` the full rate, anything else the reduced one)."),
    (vk_net_prv, "Private net sales price in euros, the column's text: `Artikel.VkNettoPrv`."),
    (vk_gross_prv, "Private gross sales price in euros, the column's text: `Artikel.VkBruttoPrv`."),
    (unit_of_measure_desc, "Name of the unit of measure: `Mengeneinheit.Bez`."),
    (unit_of_measure_amount, "Pieces per unit of measure: `Mengeneinheit.Stueckanzahl`."))

// POST /get_article: every article that the body text (double quotes removed) identifies: by
// GTIN, EAN, central numbers, alternative or supplier article number, aid-catalogue prefix, a
// fragment of its names, or a nine-digit article code (five-digit product group, four-digit
// article number). 404 "Kein Artikel gefunden" when none matches.
[[nodiscard]] Result<std::vector<GetArticleResponse>> get_article(std::string_view body);

}  // namespace tessaro::handler
