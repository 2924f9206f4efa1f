// /get_rehamittel on the sample aids: lookup order, switches, outer joins, member types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using GetRehamittel = SandboxRoutes;

std::string rm_body(const std::string& number, bool reha_nr, bool register_number, bool inventory_number) {
    auto flag = [](bool on) { return on ? "true" : "false"; };
    return R"({"number":")" + number + R"(","search_reha_nr":)" + flag(reha_nr) + R"(,"search_register_number":)" +
           flag(register_number) + R"(,"search_inventory_number":)" + flag(inventory_number) + "}";
}

struct Search {
    const char* name;
    std::string body;
    long status;
    unsigned long reha_nr;  // the aid found; 0: the answer is `message`
    std::string message = {};
};

TEST_F(GetRehamittel, SearchesInOrderAndStopsAtTheFirstOutcome) {
    const std::string not_found = "Rehamittel nicht gefunden";
    const std::string no_search = "Es muss mindestens einen Suchparameter geben";
    const std::string conversion =
        "State: 22018, Native error: 257, Message: " +
        driver_message(driver_stack_from_environment(),
                       "Implicit conversion from datatype 'VARCHAR' to 'INT' is not allowed.  Use the CONVERT "
                       "function to run this query.");
    // 815001 is the register number of aid 4703 and the inventory number of aid 4705.
    const std::vector<Search> cases = {
        {"register number before inventory number", rm_body("815001", true, true, true), 200, 4703},
        {"inventory number alone", rm_body("815001", false, false, true), 200, 4705},
        {"aid number finds nothing, inventory number does", rm_body("815001", true, false, true), 200, 4705},
        {"aid number", rm_body("4701", true, false, false), 200, 4701},
        {"aid number with leading zeros", rm_body("04701", true, true, true), 200, 4701},
        {"register number", rm_body("R-12-0002", false, true, false), 200, 4702},
        {"inventory number", rm_body("INV-4702", false, false, true), 200, 4702},
        {"aid number switched off", rm_body("4701", false, true, true), 200, 0, not_found},
        {"nothing found", rm_body("R-00-9999", false, true, true), 200, 0, not_found},
        {"quote stays inside the value", rm_body("x' OR '1'='1", false, true, true), 200, 0, not_found},
        {"empty text as register number", rm_body("", false, true, false), 200, 0, not_found},
        {"no switch", rm_body("4701", false, false, false), 400, 0, no_search},
        {"no switch and an empty number", rm_body("", false, false, false), 400, 0, no_search},
        // The register search would find aid 4701: a failing aid-number search ends the request.
        {"letters as aid number", rm_body("R-12-0001", true, true, false), 500, 0, conversion},
        {"empty aid number", rm_body("", true, true, true), 500, 0, conversion},
        {"switch missing", R"({"number":"1","search_reha_nr":true,"search_register_number":true})", 400, 0,
         "missing field `search_inventory_number` at line 1 column 66"},
        {"number not a string",
         R"({"number":1,"search_reha_nr":true,"search_register_number":true,)"
         R"("search_inventory_number":true})",
         400, 0, "invalid type: integer `1`, expected a string at line 1 column 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/get_rehamittel", c.body);
        EXPECT_EQ(reply.status, c.status);
        if (c.reha_nr) {
            EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":{"reha_nr":)")) << reply.body;
            EXPECT_EQ(numbers_of("reha_nr", reply.body), std::vector<unsigned long>{c.reha_nr});
        } else {
            EXPECT_EQ(reply.body, failure_body(c.message));
        }
    }
}

TEST_F(GetRehamittel, AnswersTheWholeRecordInOrder) {
    // Aid 4703: EIGEN 2, no chassis number, no storage place.
    auto reply = call("/get_rehamittel", rm_body("815001", false, true, false));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(
        reply.body,
        success_body(R"({"reha_nr":4703,"short_description":"Rollator Vital","description1":"Rollator Vital",)"
                     R"("description2":"faltbar","model":"Vital 60","fahrg_nr":null,"serien_nr":"SN-2022-004703",)"
                     R"("sitzbreite":null,"sonstiges":null,"register_number":"815001","inventory_number":"INV-4703",)"
                     R"("himi_nr":"10.50.04.0001","product_group_number":"13","product_group_name":"Rollatoren",)"
                     R"("status":1,"reha_status":"beim Kunden","storage_place_description":null,)"
                     R"("storage_place_number":null,"kt_nr":2,"own":false,"customer_number":10007})"));

    // Aid 4710: product group, status and storage place have no rows; the aid is still found.
    reply = call("/get_rehamittel", rm_body("4710", true, false, false));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(
        reply.body,
        success_body(R"({"reha_nr":4710,"short_description":"Sonderanfertigung",)"
                     R"("description1":"Sitzschale Sonderbau","description2":null,"model":null,"fahrg_nr":null,)"
                     R"("serien_nr":null,"sitzbreite":null,"sonstiges":null,"register_number":"R-99-0010",)"
                     R"("inventory_number":"INV-4710","himi_nr":null,"product_group_number":null,)"
                     R"("product_group_name":null,"status":9,"reha_status":null,"storage_place_description":null,)"
                     R"("storage_place_number":null,"kt_nr":1,"own":false,"customer_number":10001})"));
}

TEST_F(GetRehamittel, MembersTakeTheirColumnsTypes) {
    struct Member {
        const char* name;
        const char* reha_nr;
        std::vector<std::string> fragments;
    };
    const std::vector<Member> cases = {
        {"EIGEN 1", "4701", {R"("own":true)"}},
        {"EIGEN 0", "4702", {R"("own":false)"}},
        {"EIGEN 2", "4703", {R"("own":false)"}},
        {"EIGEN NULL", "4709", {R"("own":null)"}},
        {"product group is text, status a number",
         "4708",
         {R"("product_group_number":"14","product_group_name":"Pflegebetten","status":6,)"
          R"("reha_status":"Tausch/Rücknahme reserviert")"}},
        {"no product group, but status and storage place",
         "4709",
         {R"("product_group_number":null,"product_group_name":null,"status":2,"reha_status":"im Lager",)"
          R"("storage_place_description":"Filiale Nord Lager","storage_place_number":4,"kt_nr":null,)"}},
        {"payer and customer numbers", "4711", {R"("kt_nr":2,"own":true,"customer_number":10002})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/get_rehamittel", rm_body(c.reha_nr, true, false, false));
        EXPECT_EQ(reply.status, 200);
        for (const auto& fragment : c.fragments) EXPECT_NE(reply.body.find(fragment), std::string::npos) << reply.body;
    }
}

}  // namespace
}  // namespace tessaro::test
