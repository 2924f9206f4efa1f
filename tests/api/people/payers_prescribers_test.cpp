// /get_payer, /customer_ik_number, /get_prescriber on the sample data; /customer/update_payer on
// a fresh database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using Payers = SandboxRoutes;

// The body is the bare IK number, not JSON. An IK number can belong to several payers, so the
// answer is an array, and finding none is a success with an empty array, not an error. The whole
// body is compared as text, so the order of the payers (1 before 6), the order of the keys and the
// explicit nulls are all part of what is tested.
TEST_F(Payers, GetPayerFindsEveryPayerOfAnIkNumber) {
    check("/get_payer",
          {{"two payers share an IK number", "109900011", 200,
            success_body(R"([{"kt_nr":1,"name1":"AOK Musterland","name2":"Die Gesundheitskasse","name3":null,)"
                         R"("name4":null},{"kt_nr":6,"name1":"AOK Musterland","name2":"Geschäftsstelle Nord",)"
                         R"("name3":null,"name4":null}])")},
           {"payer without number answers 0", "109900099", 200,
            success_body(R"([{"kt_nr":0,"name1":"Altkasse ohne Nummer","name2":null,"name3":null,"name4":null}])")},
           {"compared as text: no leading zero stripped", "0109900011", 200, success_body("[]")},
           {"empty body", "", 200, success_body("[]")},
           {"a quote is matched literally", "1' OR '1'='1", 200, success_body("[]")}});
}

// The body is a plain customer number that has to fit an unsigned 32-bit integer: 4294967296 is
// 2^32, one past the largest value, and is refused like letters. The answer shows the parsed
// number, so "+10002" comes back as "10002", while a refusal repeats the body as it was sent. For
// an empty body the message therefore ends in a space.
TEST_F(Payers, CustomerIkNumberAnswersOnePayer) {
    // A customer without payer, a payer number that leads to no payer and an unknown customer all
    // get the same 400 and text, so a caller cannot tell them apart. A missing group is no such
    // failure: its two members are null and the answer is still 200.
    check(
        "/customer_ik_number",
        {{"payer with group", "10001", 200,
          success_body(R"({"customer_number":"10001","ik_nr":"109900011","kt_group_number":"1","description":"AOK"})")},
         {"leading plus", "+10002", 200,
          success_body(R"({"customer_number":"10002","ik_nr":"101500022","kt_group_number":"2",)"
                       R"("description":"Ersatzkassen"})")},
         {"payer without group", "10005", 200,
          success_body(R"({"customer_number":"10005","ik_nr":"103400033","kt_group_number":null,"description":null})")},
         {"customer without payer", "10004", 400, failure_body("Kein Kostenträger gefunden")},
         {"payer number pointing nowhere", "10006", 400, failure_body("Kein Kostenträger gefunden")},
         {"customer that does not exist", "99999", 400, failure_body("Kein Kostenträger gefunden")},
         {"letters", "abc", 400, failure_body("Ungültige Kundennummer abc")},
         {"empty", "", 400, failure_body("Ungültige Kundennummer ")},
         {"too large", "4294967296", 400, failure_body("Ungültige Kundennummer 4294967296")}});
}

using Prescribers = SandboxRoutes;

// The complete answer for prescriber 1, shared by the cases that find this prescriber. It is
// compared as text, so key order and nulls count. The IK number is a string here, although the
// request has to send it as a number.
const std::string becker =
    R"({"prescriber_nr":1,"short_name":"BECKER","salutation":"Herr Dr. med.","name1":"Becker","name2":"Hans",)"
    R"("name3":"Facharzt für Orthopädie","name4":null,"email":"praxis.becker@example.de","street":"Lindenallee 4",)"
    R"("postal_code":"12345","place":"Musterstadt","phone1":"0301 111110","phone2":null,"fax":"0301 111119",)"
    R"("operation_nr":"123456700","ik_nr":"261234567","va_nr":"123456701"})";

// The members present are joined with AND, and a null member counts as absent. That is why an
// object of nulls is refused exactly like {}: at least one condition must remain. This refusal is
// a 500, while a body of the wrong shape is a 400. A trailing true in a case means that the
// expected text is just the start of the answer. The column in a type error is where the value
// ends: in {"ik_nr":"261234567"} the closing quote is character 20.
TEST_F(Prescribers, FindsThePrescribersMatchingEveryMember) {
    check("/get_prescriber",
          {{"by number", R"({"prescriber_nr":1})", 200, success_body("[" + becker + "]")},
           {"by contract-physician number", R"({"va_nr":"123456701"})", 200, success_body("[" + becker + "]")},
           {"number and contract-physician number of the same", R"({"prescriber_nr":1,"va_nr":"123456701"})", 200,
            success_body("[" + becker + "]")},
           {"number and contract-physician number of different prescribers",
            R"({"prescriber_nr":1,"va_nr":"223456701"})", 200, success_body("[]")},
           {"IK number compared as text", R"({"ik_nr":261234568})", 200,
            R"({"success":true,"message":null,"data":[{"prescriber_nr":2,)", true},
           {"unknown IK number", R"({"ik_nr":1})", 200, success_body("[]")},
           {"a quote in the contract-physician number", R"({"va_nr":"42'3456701"})", 200,
            R"({"success":true,"message":null,"data":[{"prescriber_nr":4,"short_name":"O'BRIEN",)", true},
           {"a quote cannot widen the search", R"({"va_nr":"x' OR '1'='1"})", 200, success_body("[]")},
           {"prescriber without number answers 0", R"({"va_nr":"999999901"})", 200,
            R"({"success":true,"message":null,"data":[{"prescriber_nr":0,"short_name":"ALT",)", true},
           {"no member", "{}", 500, failure_body("Die Suche muss eingeschränkt werden")},
           {"all members null", R"({"prescriber_nr":null,"ik_nr":null,"va_nr":null})", 500,
            failure_body("Die Suche muss eingeschränkt werden")},
           {"IK number as a string", R"({"ik_nr":"261234567"})", 400,
            failure_body(R"(invalid type: string \"261234567\", expected u32 at line 1 column 20)")},
           {"not JSON", "1", 400,
            failure_body("invalid type: integer `1`, expected struct GetPrescriberRequest at "
                         "line 1 column 1")}});
}

// Adds one condition after another to the same search, so that each step can only narrow the
// result.
TEST_F(Prescribers, ConditionsAreJoinedWithAnd) {
    // Prescribers 1 and 4 share the IK number; the contract-physician number picks one.
    auto reply = call("/get_prescriber", R"({"ik_nr":261234567})");
    // The numbers are compared as a list, so the order of the answer, 1 before 4, is checked as
    // well.
    EXPECT_EQ(numbers_of("prescriber_nr", reply.body), (std::vector<unsigned long>{1, 4})) << reply.body;
    reply = call("/get_prescriber", R"({"ik_nr":261234567,"va_nr":"42'3456701"})");
    EXPECT_EQ(numbers_of("prescriber_nr", reply.body), (std::vector<unsigned long>{4})) << reply.body;
    // Every condition here matches some prescriber: the number fits 4, the IK number fits 1 and 4,
    // the contract-physician number fits 1. No prescriber meets all three, so the result is empty;
    // conditions joined with OR would find both.
    reply = call("/get_prescriber", R"({"prescriber_nr":4,"ik_nr":261234567,"va_nr":"123456701"})");
    EXPECT_EQ(reply.body, success_body("[]"));
}

using CustomerUpdatePayer = FreshSandbox;

// The steps build on each other in one database, so their order matters: the payer set first is
// overwritten by the second update.
TEST_F(CustomerUpdatePayer, SetsThePayerOfTheCustomer) {
    auto reply = call("/customer/update_payer", R"({"customer_nr":10004,"kt_nr":2})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("true"));
    // The column is read directly because the answer is no proof of a write: an unknown customer
    // also gets true.
    EXPECT_EQ(scalar("SELECT KKNR FROM Kunden WHERE KundenNr = 10004"), "2");
    // Reads the new payer back through the other route, which shows that both use the same column.
    // On the sample data this customer is answered with "Kein Kostenträger gefunden".
    EXPECT_EQ(call("/customer_ik_number", "10004").body,
              success_body(R"({"customer_number":"10004","ik_nr":"101500022","kt_group_number":"2",)"
                           R"("description":"Ersatzkassen"})"));
    // Neither number is checked: an unknown payer is stored, an unknown customer changes nothing.
    EXPECT_EQ(call("/customer/update_payer", R"({"customer_nr":10004,"kt_nr":4294967295})").body, success_body("true"));
    // 4294967295 is 2^32 - 1, the largest number the member accepts. It must arrive unchanged; a
    // signed 32-bit step on the way would turn it into -1.
    EXPECT_EQ(scalar("SELECT KKNR FROM Kunden WHERE KundenNr = 10004"), "4294967295");
    // A snapshot of all customers and their payers in one string. The ifnull is needed because
    // joining with NULL gives NULL, which group_concat skips, so customers without payer would
    // drop out of the comparison.
    const std::string before = scalar("SELECT group_concat(KundenNr || '/' || ifnull(KKNR, '-')) FROM Kunden");
    EXPECT_EQ(call("/customer/update_payer", R"({"customer_nr":99999,"kt_nr":1})").body, success_body("true"));
    EXPECT_EQ(scalar("SELECT group_concat(KundenNr || '/' || ifnull(KKNR, '-')) FROM Kunden"), before);
    // Both bodies fail while they are parsed. A missing member is reported at the closing brace,
    // character 21 of the first body, and a value out of range where it ends, character 31 of the
    // second.
    check_cases(
        service, "/customer/update_payer",
        {{"payer missing", R"({"customer_nr":10004})", 400, failure_body("missing field `kt_nr` at line 1 column 21")},
         {"negative payer", R"({"customer_nr":10004,"kt_nr":-1})", 400,
          failure_body("invalid value: integer `-1`, expected u32 at line 1 column 31")}});
}

}  // namespace
}  // namespace tessaro::test
