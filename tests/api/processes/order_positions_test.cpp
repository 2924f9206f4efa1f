// /update_order_position and /update_place_of_application: position texts from the article
// master and places of application, each request in one transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// One fixture serves both routes. The aliases below give each route its own suite name in the test
// output without repeating the helper.
class OrderPositions : public FreshSandbox {
protected:
    // Rows come in running-number order, so the tests can take row 0 as position 1 and row 1 as
    // position 2. Cell 3 of a row is the place of application.
    Rows texts(int order) const {
        return query_rows(service.database(),
                          "SELECT AUPosition, ZKennung, PosText, AnwendungsOrt FROM "
                          "Auftragsposition WHERE AuftragNr = " +
                              std::to_string(order) + " ORDER BY LfdNr");
    }
};

using UpdateOrderPosition = OrderPositions;

TEST_F(UpdateOrderPosition, WritesArticleLinesAndTheParameterLine) {
    // Article 1: Rollator Leichtgewicht / faltbar, mit Korb; article 3 has no second line.
    auto reply = call("/update_order_position",
                      R"({"order_nr":30002,"updates":[)"
                      R"({"order_position":1,"int_article_nr":1,"parameter":"rot","parameter_text":"Farbe:"},)"
                      R"({"order_position":2,"int_article_nr":3,"parameter":"","parameter_text":""},)"
                      R"({"order_position":7,"int_article_nr":1,"parameter":"x","parameter_text":"y"}]})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("true"));
    // The text is the two article lines, then the parameter text, a blank and the parameter,
    // joined by CRLF. Empty parts keep their separators: article 3 without a second line and
    // without a parameter ends in two line breaks and one blank. Position 7 does not exist in the
    // order and is passed over without an error, and "links" stays as it was.
    EXPECT_EQ(texts(30002), (Rows{{"1", "+", "Rollator Leichtgewicht\r\nfaltbar, mit Korb\r\nFarbe: rot", "<null>"},
                                  {"2", "+", "Stockhalter für Rollator\r\n\r\n ", "links"}}));
}

TEST_F(UpdateOrderPosition, AnUnknownArticleChangesNothing) {
    const Rows before = texts(30002);
    // The first update is valid and the second names the unknown article 999. The comparison with
    // the earlier rows shows that the first change is undone together with the failed one.
    auto reply = call("/update_order_position",
                      R"({"order_nr":30002,"updates":[)"
                      R"({"order_position":1,"int_article_nr":1,"parameter":"rot","parameter_text":"Farbe:"},)"
                      R"({"order_position":2,"int_article_nr":999,"parameter":"","parameter_text":""}]})");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("Artikel nicht gefunden"));
    EXPECT_EQ(texts(30002), before);
}

using UpdatePlaceOfApplication = OrderPositions;

TEST_F(UpdatePlaceOfApplication, SetsAndClears) {
    // A missing identifier clears the place to NULL, as for position 2, and the unknown position 9
    // is ignored while the others are still written.
    auto reply = call("/update_place_of_application",
                      R"({"order_nr":30002,"updates":[{"order_position":1,"identifier":"rechts"},)"
                      R"({"order_position":2},{"order_position":9,"identifier":"x"}]})");
    EXPECT_EQ(reply.body, success_body("true"));
    const Rows rows = texts(30002);
    EXPECT_EQ(rows.at(0).at(3), "rechts");
    EXPECT_EQ(rows.at(1).at(3), "<null>");
    // The text goes in as a parameter.
    reply = call("/update_place_of_application",
                 R"({"order_nr":30002,"updates":[{"order_position":1,"identifier":"x'); DROP TABLE auftrag; --"}]})");
    EXPECT_EQ(reply.body, success_body("true"));
    // The quote and the rest come back letter for letter. Pasted into the statement, the quote
    // would have ended the text early.
    EXPECT_EQ(texts(30002).at(0).at(3), "x'); DROP TABLE auftrag; --");
}

}  // namespace
}  // namespace tessaro::test
