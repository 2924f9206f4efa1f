// /get_rmauftrag and /update_rmauftrag: an aid order's header with its first position, binding an
// aid to an order's positions and the ten sums of the order recomputed from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using GetRmAuftrag = SandboxRoutes;

TEST_F(GetRmAuftrag, AnswersHeaderAndFirstPosition) {
    const std::string invalid = failure_body("Ungültige Auftragsnummer");
    const std::string missing = failure_body("Kein Auftrag gefunden");
    const std::string order_30001 = success_body(
        R"({"order_nr":30001,"date":"2024-04-01 09:30:00","subject":"Versorgung Rollstuhl","kd_name1":"Meier",)"
        R"("kd_name2":"Karl","item_position":1,"item_performance_indicator":0,"customer_number":10001,)"
        R"("item_reha_nr":4707,"item_fall_v_nr":1234,"item_fall_v_type_nr":3,"item_rm_lock":0,"kt_type":1,)"
        R"("kt_nr":1,"item_supply_time_from":"2024-04-01 00:00:00","item_supply_time_to":"2025-03-31 00:00:00",)"
        R"("item_int_article_nr":8,"item_price_net":")" +
        driver_text("100.0", "100") + R"(","branch_number":1})");
    check("/get_rmauftrag",
          {
              {"order with positions", "30001", 200, order_30001},
              {"leading plus", "+30001", 200, order_30001},
              // NULL columns of the first position are null members.
              {"position without article", "30002", 200,
               R"({"success":true,"message":null,"data":{"order_nr":30002,"date":"2024-02-05 10:00:00",)", true},
              {"order without positions", "30007", 404, missing},
              {"no such order", "4294967295", 404, missing},
              {"letters after digits", "12a", 400, invalid},
              {"empty", "", 400, invalid},
              {"negative", "-30001", 400, invalid},
              {"too large", "4294967296", 400, invalid},
              {"JSON string", "\"30001\"", 400, invalid},
          });
}

class UpdateRmAuftrag : public FreshSandbox {
protected:
    struct Position {
        std::string gross, net, vat_class, indicator;  // SQL literals
    };
    // A test-local order 900 with positions 1, 2, ... in running-number order.
    void make_order(const std::vector<Position>& positions) const {
        execute("INSERT INTO auftrag (AuftragNr, SumGNetto) VALUES (900, 99)");
        int n = 0;
        for (const auto& p : positions) {
            ++n;
            execute(
                "INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, GPreisBrutto, GPreisNetto, MWSt_VH0, "
                "Leistungskennziffer, RehaNr, FallVNr, FallVArtNr, RMSperre) VALUES (900, " +
                std::to_string(n) + ", " + std::to_string(n) + ", " + p.gross + ", " + p.net + ", " + p.vat_class +
                ", " + p.indicator + ", 1, 2, 3, 1)");
        }
    }
    // The ten sums: net, gross, VAT reduced, VAT full, net reduced, net full, gross reduced, gross
    // full, rental net, rental gross.
    std::vector<std::string> sums(int order = 900) const {
        return query_rows(service.database(),
                          "SELECT SumGNetto, SumGBrutto, SumMWSTHalb, SumMWSTVoll, SumGNettoMwStHalb, "
                          "SumGNettoMwStVoll, SumGBruttoMwStHalb, SumGBruttoMwStVoll, SumGNettoIntFall, "
                          "SumGBruttoIntFall FROM auftrag WHERE AuftragNr = " +
                              std::to_string(order))
            .at(0);
    }
    // Aid, case, case type and lock of every position, in running-number order.
    std::vector<std::vector<std::string>> bindings(int order = 900) const {
        return query_rows(service.database(),
                          "SELECT AUPosition, RehaNr, FallVNr, FallVArtNr, RMSperre, himi_nr FROM Auftragsposition "
                          "WHERE AuftragNr = " +
                              std::to_string(order) + " ORDER BY LfdNr");
    }
};

TEST_F(UpdateRmAuftrag, RecomputesTheTenSumsToTheCent) {
    struct Case {
        const char* name;
        std::vector<Position> positions;
        std::vector<std::string> sums;
    };
    const std::vector<Case> cases = {
        {"full, reduced and rental",
         {{"119.00", "100.00", "'V'", "0"}, {"107.00", "100.00", "'H'", "2"}, {"50.00", "42.02", "'V'", "12"}},
         {"200.0", "226.0", "7.0", "19.0", "100.0", "100.0", "107.0", "119.0", "42.02", "50.0"}},
        {"three equal positions",
         {{"19.99", "16.80", "'V'", "0"}, {"19.99", "16.80", "'V'", "0"}, {"19.99", "16.80", "'V'", "0"}},
         {"50.4", "59.97", "0.0", "9.57", "0.0", "50.4", "0.0", "59.97", "0.0", "0.0"}},
        {"lower-case v, zero rate and NULL count as reduced",
         {{"11.90", "10", "'v'", "0"}, {"10", "10", "'0'", "0"}, {"21.40", "20", "NULL", "NULL"}},
         {"40.0", "43.3", "3.3", "0.0", "40.0", "0.0", "43.3", "0.0", "0.0", "0.0"}},
        {"10.005 rounds half away from zero",
         {{"10.0049", "8.4075", "'V'", "0"}, {"0.0001", "0.0001", "'V'", "0"}},
         {"8.41", "10.01", "0.0", "1.6", "0.0", "8.41", "0.0", "10.01", "0.0", "0.0"}},
        {"NULL prices add nothing",
         {{"NULL", "NULL", "'V'", "0"}},
         {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}},
        {"no positions", {}, {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        execute("DELETE FROM Auftragsposition WHERE AuftragNr = 900; DELETE FROM auftrag WHERE AuftragNr = 900");
        make_order(c.positions);
        auto reply = call("/update_rmauftrag", R"({"reha_nr":4702,"order_nr":900})");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, success_body("null"));
        EXPECT_EQ(sums(), c.sums);
    }
}

TEST_F(UpdateRmAuftrag, BindsTheAidAndMarksRentals) {
    make_order({{"119", "100", "'V'", "0"}, {"10", "9", "'H'", "5"}, {"50", "42.02", "'V'", "12"}});
    // Without case, case type and catalogue number: those stay as they were.
    auto reply = call("/update_rmauftrag", R"({"reha_nr":4702,"order_nr":900})");
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(bindings(), (std::vector<std::vector<std::string>>{{"1", "4702", "2", "3", "0", "<null>"},
                                                                 {"2", "4702", "2", "3", "0", "<null>"},
                                                                 {"3", "4702", "2", "4", "1", "<null>"}}));
    // With them: the catalogue number only on service positions (0, 2, 3, 8, 9); rentals keep case
    // type 4 and the lock.
    reply = call("/update_rmauftrag",
                 R"({"reha_nr":4703,"order_nr":900,"fall_v_nr":1231,"fall_v_type_nr":7,"himi_nr":"18.50.02.0001"})");
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(bindings(), (std::vector<std::vector<std::string>>{{"1", "4703", "1231", "7", "0", "18.50.02.0001"},
                                                                 {"2", "4703", "1231", "7", "0", "<null>"},
                                                                 {"3", "4703", "1231", "4", "1", "<null>"}}));
    EXPECT_EQ(sums()[0], "109.0");
    // Another order is not touched.
    EXPECT_EQ(scalar("SELECT RehaNr FROM Auftragsposition WHERE AuftragNr = 30001 AND AUPosition = 1"), "4707");
}

TEST_F(UpdateRmAuftrag, TheCatalogueNumberGoesOnServicePositionsOnly) {
    // One position for each service code 0 to 13 and one without: the catalogue number goes on
    // 0, 2, 3, 8 and 9; the rental (12) takes case type 4 and the lock, every other keeps case
    // type 3 and is unlocked.
    std::vector<Position> positions;
    for (int code = 0; code <= 13; ++code) positions.push_back({"1", "1", "'V'", std::to_string(code)});
    positions.push_back({"1", "1", "'V'", "NULL"});
    make_order(positions);
    auto reply = call("/update_rmauftrag", R"({"reha_nr":4703,"order_nr":900,"himi_nr":"18.50.02.0001"})");
    EXPECT_EQ(reply.body, success_body("null"));
    std::vector<std::vector<std::string>> expected;
    for (const int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
        const bool service = code == 0 || code == 2 || code == 3 || code == 8 || code == 9;
        expected.push_back({std::to_string(code), service ? "18.50.02.0001" : "<null>", code == 12 ? "4" : "3",
                            code == 12 ? "1" : "0"});
    }
    expected.push_back({"<null>", "<null>", "3", "0"});
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT Leistungskennziffer, himi_nr, FallVArtNr, RMSperre FROM Auftragsposition WHERE "
                         "AuftragNr = 900 ORDER BY LfdNr"),
              expected);
}

TEST_F(UpdateRmAuftrag, RefusesAnIncompleteRequest) {
    check_cases(
        service, "/update_rmauftrag",
        {
            {"aid missing", R"({"order_nr":900})", 400, failure_body("missing field `reha_nr` at line 1 column 16")},
            {"order missing", R"({"reha_nr":1})", 400, failure_body("missing field `order_nr` at line 1 column 13")},
            {"negative aid", R"({"reha_nr":-1,"order_nr":900})", 400,
             R"({"success":false,"message":"invalid value: integer `-1`)", true},
        });
}

}  // namespace
}  // namespace tessaro::test
