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
    std::optional<std::string> gtin;
    std::optional<std::string> ean;
    std::optional<std::string> szn;
    std::optional<std::string> pzn;
    std::optional<std::string> alt_nr;
    std::optional<std::string> himi_nr;
    std::optional<std::string> lf_article_nr;
    std::optional<std::string> hst_article_nr;
    std::optional<std::string> supplier_nr;
    std::optional<std::string> supplier_short_name;
    std::optional<std::string> supplier_name1;
    std::optional<std::string> supplier_name2;
    std::optional<std::string> supplier_sani_nr;
    std::optional<std::string> short_desc;
    std::optional<std::string> desc1;
    std::optional<std::string> desc2;
    std::optional<std::string> desc3;
    std::optional<std::string> property1;
    std::optional<std::string> property2;
    std::optional<std::string> property3;
    std::optional<std::string> mwst_vh0;
    std::optional<std::string> vk_net_prv;
    std::optional<std::string> vk_gross_prv;
    std::optional<std::string> unit_of_measure_desc;
    std::optional<std::string> unit_of_measure_amount;
};
TESSARO_RECORD(GetArticleResponse,
               (int_article_nr, product_group_nr, article_nr, gtin, ean, szn, pzn, alt_nr, himi_nr, lf_article_nr,
                hst_article_nr, supplier_nr, supplier_short_name, supplier_name1, supplier_name2, supplier_sani_nr,
                short_desc, desc1, desc2, desc3, property1, property2, property3, mwst_vh0, vk_net_prv, vk_gross_prv,
                unit_of_measure_desc, unit_of_measure_amount))

// POST /get_article: every article that the body text (double quotes removed) identifies: by
// GTIN, EAN, central numbers, alternative or supplier article number, aid-catalogue prefix, a
// fragment of its names, or a nine-digit article code (five-digit product group, four-digit
// article number). 404 "Kein Artikel gefunden" when none matches.
[[nodiscard]] Result<std::vector<GetArticleResponse>> get_article(std::string_view body);

}  // namespace tessaro::handler
