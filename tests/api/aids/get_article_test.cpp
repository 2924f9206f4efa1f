// /get_article: articles by barcode, central and article numbers, name fragments and article code.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using GetArticle = SandboxRoutes;

TEST_F(GetArticle, AnswersEveryColumnAsText) {
    // Article 3 has no supplier and no unit of measure.
    auto reply = call("/get_article", "4012345000031");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(
        reply.body,
        success_body(R"([{"int_article_nr":"3","product_group_nr":"12345","article_nr":"1001","gtin":null,)"
                     R"("ean":"4012345000031","szn":null,"pzn":null,"alt_nr":null,"himi_nr":null,)"
                     R"("lf_article_nr":null,"hst_article_nr":null,"supplier_nr":null,)"
                     R"("supplier_short_name":null,"supplier_name1":null,"supplier_name2":null,)"
                     R"("supplier_sani_nr":null,"short_desc":"Stockhalter","desc1":"Stockhalter für Rollator",)"
                     R"("desc2":null,"desc3":null,"property1":null,"property2":null,"property3":null,)"
                     R"("mwst_vh0":"V","vk_net_prv":")" +
                     driver_text("8.4", "8.4000000000000004") + R"(","vk_gross_prv":")" + driver_text("10.0", "10") +
                     R"(","unit_of_measure_desc":null,)"
                     R"("unit_of_measure_amount":null}])"));
    // With supplier and unit.
    reply = call("/get_article", "01234568");
    EXPECT_TRUE(reply.body.find(R"("supplier_short_name":"ROLLWERK")") != std::string::npos) << reply.body;
    EXPECT_TRUE(reply.body.find(R"("unit_of_measure_desc":"Stück","unit_of_measure_amount":"1"}])") !=
                std::string::npos)
        << reply.body;
}

TEST_F(GetArticle, MatchesEveryIdentifier) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<unsigned long> articles;  // empty: 404
    };
    const std::vector<Case> cases = {
        {"GTIN of one, EAN of another", "4006381333931", {1, 2}},
        {"quotes removed", "\"4012345000048\"", {4}},
        {"central number", "SZN-0000045", {4}},
        {"pharmacy number", "03456789", {5}},
        {"alternative number", "ALT-680", {7}},
        {"supplier article number", "RW-TA-01", {7}},
        {"catalogue prefix", "18.50.02", {8, 9}},
        {"name fragment in short name, descriptions", "Rollator", {1, 2, 3, 7}},
        {"article code", "123450678", {1}},
        {"article code with leading zeros", "001230045", {4}},
        {"article code with plus signs", "+0123+045", {4}},
        {"eight characters: no article code", "12345067", {}},
        {"nine characters, group not a number", "12a450678", {}},
        {"LIKE is case-sensitive", "rollator", {}},
        {"nothing", "nichts", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/get_article", c.body);
        if (c.articles.empty()) {
            EXPECT_EQ(reply.status, 404);
            EXPECT_EQ(reply.body, failure_body("Kein Artikel gefunden"));
            continue;
        }
        EXPECT_EQ(reply.status, 200) << reply.body;
        std::vector<unsigned long> found;
        const std::regex number(R"re("int_article_nr":"([0-9]+)")re");
        for (auto it = std::sregex_iterator(reply.body.begin(), reply.body.end(), number); it != std::sregex_iterator();
             ++it)
            found.push_back(std::stoul((*it)[1].str()));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.articles);
    }
}

TEST_F(GetArticle, OnlyQuotesSearchesWithAnEmptyText) {
    // The equality tests find nothing; the LIKE tests find every article with a name.
    auto reply = call("/get_article", "\"\"");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(numbers_of("int_article_nr", reply.body).size(), 0u);  // numbers travel as texts
    EXPECT_GE(std::count(reply.body.begin(), reply.body.end(), '{'), 10);
}

}  // namespace
}  // namespace tessaro::test
