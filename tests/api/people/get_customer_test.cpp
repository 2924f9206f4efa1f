// /get_customer on the sample customers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using GetCustomer = SandboxRoutes;

// The customer numbers of an answer, in order.
std::vector<unsigned long> customers_of(const std::string& body) { return numbers_of("customer_number", body); }

TEST_F(GetCustomer, AnswersOneWholeRecordExactly) {
    // Numbers stay strings except the customer number; NULL columns are null; members in order.
    check("/get_customer",
          {{"by number", R"({"customer_number":10001})", 200,
            success_body(
                R"([{"customer_number":10001,"name1":"Meier","name2":"Karl","name3":null,"name4":null,)"
                R"("email":"karl.meier@example.de","street":"Lindenallee 12","plz":"12345","ort":"Musterstadt",)"
                R"("phone1":"0301 234567","phone2":"0171 2345678","fax":null,"birthday":"1948-05-17","kknr":"1",)"
                R"("mgl_nr1":"A123456780","erw_status":"10000","payment_exemption":"N",)"
                R"("payment_exemption_from":null,"payment_exemption_to":null,"ik_nr":"109900011",)"
                R"("payer_name":"AOK","va_nr":"123456701"}])")},
           {"no payer, no prescriber: found with nulls", R"({"customer_number":10004})", 200,
            success_body(
                R"([{"customer_number":10004,"name1":"Schulte","name2":"Heinz","name3":null,"name4":null,)"
                R"("email":null,"street":"Postweg 1","plz":"12345","ort":"Musterstadt","phone1":"0301 567890",)"
                R"("phone2":null,"fax":null,"birthday":"1960-02-29","kknr":null,"mgl_nr1":null,"erw_status":null,)"
                R"("payment_exemption":null,"payment_exemption_from":null,"payment_exemption_to":null,)"
                R"("ik_nr":null,"payer_name":null,"va_nr":null}])")}});
}

TEST_F(GetCustomer, FindsTheCustomersOfEachSearch) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<unsigned long> customers;
    };
    const std::vector<Case> cases = {
        {"the number wins over the names", R"({"customer_number":10002,"name1":"Schulte"})", {10002}},
        {"unknown number", R"({"customer_number":4294967295})", {}},
        {"beginning of the surname", R"({"name1":"Mei"})", {10001, 10002, 10009}},
        {"beginning of surname and first name", R"({"name1":"Mei","name2":"Gis"})", {10002}},
        {"surname and birthday must both match", R"({"name1":"Mei","birthday":"1937-11-02"})", {10002}},
        {"birthday of another customer", R"({"name1":"Meier","birthday":"1937-11-02"})", {}},
        {"membership number alone", R"({"mgl_nr":"B123123123"})", {10007}},
        {"membership number is compared whole", R"({"mgl_nr":"B123"})", {}},
        {"a quote is matched literally", R"({"name1":"D'S"})", {10003}},
        {"a quote cannot widen the search", R"({"name1":"x' OR '1'='1"})", {}},
        {"a percent sign keeps its LIKE meaning", R"({"name1":"50%"})", {10091, 10092}},
        {"an underscore keeps its LIKE meaning", R"({"name1":"Wei_"})", {10007}},
        {"payer without group, prescriber pointing nowhere", R"({"name1":"Krüger"})", {10006}},
        {"payer without group", R"({"name1":"Yilmaz"})", {10005}},
        {"null members count as absent", R"({"customer_number":null,"name1":"Fischer","birthday":null})", {10008}},
        {"unknown members are ignored", R"({"name1":"Fischer","city":"x"})", {10008}},
        {"an empty object lists every customer",
         "{}",
         {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10091, 10092}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/get_customer", c.body);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":[)")) << reply.body;
        EXPECT_EQ(customers_of(reply.body), c.customers) << reply.body;
    }
}

TEST_F(GetCustomer, JoinsPayerGroupAndPrescriberOuter) {
    // 10005: payer 3 has no group; 10006: payer 77 and prescriber 99 point nowhere.
    auto reply = call("/get_customer", R"({"customer_number":10005})");
    EXPECT_NE(reply.body.find(R"("kknr":"3",)"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find(R"("ik_nr":"103400033","payer_name":null,"va_nr":"223456701"})"), std::string::npos)
        << reply.body;
    reply = call("/get_customer", R"({"customer_number":10006})");
    EXPECT_NE(reply.body.find(R"("kknr":"77",)"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find(R"("ik_nr":null,"payer_name":null,"va_nr":null})"), std::string::npos) << reply.body;
}

TEST_F(GetCustomer, RefusesRequestsThatDoNotDecode) {
    check("/get_customer", {{"number as a string", R"({"customer_number":"10001"})", 400,
                             failure_body(R"(invalid type: string \"10001\", expected u32 at line 1 column 26)")},
                            {"negative number", R"({"customer_number":-1})", 400,
                             failure_body("invalid value: integer `-1`, expected u32 at line 1 column 21")},
                            {"fractional number", R"({"customer_number":1.5})", 400,
                             failure_body("invalid type: floating point `1.5`, expected u32 at line 1 column 22")},
                            {"one above the 32-bit range", R"({"customer_number":4294967296})", 400,
                             failure_body("invalid value: integer `4294967296`, expected u32 at line 1 column 29")},
                            {"name as a number", R"({"name1":5})", 400,
                             failure_body("invalid type: integer `5`, expected a string at line 1 column 10")},
                            {"not JSON", "Meier", 400, failure_body("expected value at line 1 column 1")},
                            {"empty body", "", 400, failure_body("EOF while parsing a value at line 1 column 0")}});
}

}  // namespace
}  // namespace tessaro::test
