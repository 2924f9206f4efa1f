// /update_customer, /update_customer_payment_exemption and /update_customer_key on fresh sandbox
// databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads rows of Kunden directly from the database, with all their columns. The tests take such
// rows, put the expected values into them and compare them whole, so a write to a column nobody
// thought of fails too.
class UpdateCustomer : public FreshSandbox {
protected:
    // Gives an empty result for an unknown number, so a caller has to check the size before it
    // uses the first row.
    Rows customer(unsigned long number) const {
        return query_rows(service.database(), "SELECT * FROM Kunden WHERE KundenNr = " + std::to_string(number));
    }
    // Sorted by number so that two snapshots can be compared with ==; without ORDER BY the
    // database may return the rows in any order.
    Rows all_customers() const { return query_rows(service.database(), "SELECT * FROM Kunden ORDER BY KundenNr"); }
    // The position of a column in SELECT * of Kunden.
    std::size_t column(const std::string& name) const {
        // Sorting by cid gives the names in the order of the table definition, which is also the
        // order of SELECT *. Each name arrives as a row with one cell.
        const auto names = query_rows(service.database(), "SELECT name FROM pragma_table_info('Kunden') ORDER BY cid");
        // Compares whole rows, hence the one-element vector. The comparison is case-sensitive, so
        // callers must spell a name as the table does, such as "iban" but "NAME2".
        const auto it = std::ranges::find(names, std::vector<std::string>{name});
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_NE(it, names.end()) << name;
        return static_cast<std::size_t>(it - names.begin());
    }
};

// The cases run one after another on the same customer, and their changes add up. Each case
// therefore takes its expected row from the current state and not from the sample data.
TEST_F(UpdateCustomer, ChangesOnlyTheMembersPresent) {
    // The members are a piece of JSON that is pasted behind the customer number, without a leading
    // comma or braces. An empty list of changes means that the row must stay as it is.
    struct Case {
        const char* name;
        std::string members;
        std::vector<std::pair<std::string, std::string>> changes;  // column, new value
    };
    // In the second case PflegeGrad is the name of the column, not of a member (that is
    // care_level), so it is ignored without an error. The short name follows name2 in full Unicode
    // upper case: "weiß" becomes "WEISS", one letter longer, which a conversion letter by letter
    // cannot produce. An empty text is a value and is written, unlike null.
    const std::vector<Case> cases = {
        {"iban only", R"("iban":"DE11")", {{"iban", "DE11"}}},
        {"null members change nothing", R"("iban":null,"name1":null,"kknr":null,"PflegeGrad":"5")", {}},
        {"first name also sets the short name in upper case",
         R"("name2":"weiß")",
         {{"NAME2", "weiß"}, {"KURZNAME", "WEISS"}}},
        {"full Unicode upper case", R"("name2":"élodie ÿ œ")", {{"NAME2", "élodie ÿ œ"}, {"KURZNAME", "ÉLODIE Ÿ Œ"}}},
        {"empty first name empties both", R"("name2":"")", {{"NAME2", ""}, {"KURZNAME", ""}}},
        {"numbers and texts",
         R"("kknr":4,"status":"R","text":"neu; 'zitiert'","payer_group_number":0)",
         {{"KKNR", "4"}, {"STATUS", "R"}, {"ZUTEXT", "neu; 'zitiert'"}, {"KTGruppeNr", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a failure is reported under the case that caused it.
        const Rows others_before = query_rows(service.database(), "SELECT * FROM Kunden WHERE KundenNr <> 10001");
        Rows expected = customer(10001);
        // Ends the test before expected[0] is used on an empty result.
        ASSERT_EQ(expected.size(), 1u);
        // Puts the new values into the old row; the columns not listed keep what they had before
        // the call.
        for (const auto& [name, value] : c.changes) expected[0][column(name)] = value;

        auto reply = call("/update_customer", R"({"customer_nr":10001,)" + c.members + "}");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, success_body("true"));
        // Compares the full row, so this checks both that the listed columns changed and that the
        // others did not.
        EXPECT_EQ(customer(10001), expected);
        EXPECT_EQ(query_rows(service.database(), "SELECT * FROM Kunden WHERE KundenNr <> 10001"), others_before);
    }
}

// Apart from the 1 shared by kknr and by_chip_card, the values sent differ from each other, so a
// value that lands in a wrong column shows up. A new member belongs in the body, in the column
// list and in the expected row, at the same position in the last two.
TEST_F(UpdateCustomer, WritesEveryMemberToItsColumn) {
    const std::string body =
        R"({"customer_nr":10004,"name1":"N1","name2":"straße","name3":"N3","name4":"N4","http":"H","email":"E",)"
        R"("street":"S","mailbox":"PF","country_code":"A","postal_code":"P","city":"O","phone1":"T1",)"
        R"("phone2":"T2","fax":"F","text":"Z","birthday":"1960-03-01","status":"M","kknr":1,"mgl_nr1":"MG",)"
        R"("prescriber_nr":2,"intermediary_nr":3,"p_level":"PS","extended_status":"10000","by_chip_card":1,)"
        R"("kuka_nr":4,"hospital_admission":"KA","hospital_discharge":"KE","payment_exemption":"J",)"
        R"("payment_exemption_from":"ZV","payment_exemption_to":"ZB","foreign_reference":5,"iban":"IB",)"
        R"("bic":"BC","employee_create":6,"care_level":"PG","payer_group_number":7})";
    ASSERT_EQ(call("/update_customer", body).body, success_body("true"));
    // The columns are named, so the expected row does not depend on the table's own order. Two
    // cells have no member in the body: KURZNAME is derived from name2 ("straße" gives "STRASSE"),
    // and Kunde_seit has to keep its date.
    EXPECT_EQ(
        query_rows(service.database(),
                   "SELECT KundenNr, KURZNAME, NAME1, NAME2, NAME3, NAME4, HTTP, EMAIL, STRASSE, POSTFACH, LKZ, "
                   "PLZ, ORT, TELEFON1, TELEFON2, TELEFAX, ZUTEXT, KGEBDAT, STATUS, KKNR, MGL_NR1, VerordnerNr, "
                   "VermittlerNr, p_stufe, ErwStatus, Per_Chipkarte, kuka_nr, Krankenhausaufnahme, "
                   "Krankenhausentlassung, Zuzahlungsbefreiung, ZuzahlBefreiung_von, ZuzahlBefreiung_bis, "
                   "Kunde_seit, Fremdreferenz, iban, bicswift, mitarbeiter_anlage, PflegeGrad, KTGruppeNr "
                   "FROM Kunden WHERE KundenNr = 10004"),
        (Rows{{"10004", "STRASSE", "N1",    "straße", "N3", "N4", "H",          "E", "S",  "PF", "A",
               "P",     "O",       "T1",    "T2",     "F",  "Z",  "1960-03-01", "M", "1",  "MG", "2",
               "3",     "PS",      "10000", "1",      "4",  "KA", "KE",         "J", "ZV", "ZB", "2022-09-01 08:00:00",
               "5",     "IB",      "BC",    "6",      "PG", "7"}}));
}

// The customer is looked up even if there is nothing to write: 99999 without members is refused,
// while 10001 without members succeeds. Skipping the lookup for an empty update would break the
// second case.
TEST_F(UpdateCustomer, UnknownCustomerWritesNothing) {
    const Rows before = all_customers();
    check_cases(
        service, "/update_customer",
        {{"unknown customer", R"({"customer_nr":99999,"iban":"DE11"})", 500, failure_body("Kunde nicht gefunden")},
         {"unknown customer, nothing to change", R"({"customer_nr":99999})", 500, failure_body("Kunde nicht gefunden")},
         {"known customer, nothing to change", R"({"customer_nr":10001})", 200, success_body("true")},
         {"known customer, all members null", R"({"customer_nr":10001,"name2":null,"kknr":null})", 200,
          success_body("true")},
         {"customer number missing", R"({"iban":"DE11"})", 400,
          failure_body("missing field `customer_nr` at line 1 column 15")},
         {"customer number as a string", R"({"customer_nr":"10001"})", 400,
          failure_body(R"(invalid type: string \"10001\", expected u32 at line 1 column 22)")}});
    // One comparison covers the refused calls and also the accepted ones that had nothing to
    // change.
    EXPECT_EQ(all_customers(), before);
}

using UpdatePaymentExemption = UpdateCustomer;

// The expected state is the whole table with three cells replaced, so the same comparison shows
// that the other customers are untouched.
TEST_F(UpdatePaymentExemption, SetsTheThreeColumns) {
    Rows expected = all_customers();
    // Relies on the customer number being the first column of SELECT *. Cells are strings, hence
    // the comparison with "10004".
    const auto row = static_cast<std::size_t>(
        std::ranges::find_if(expected, [](const auto& r) { return r[0] == "10004"; }) - expected.begin());
    expected[row][column("Zuzahlungsbefreiung")] = "J";
    expected[row][column("ZuzahlBefreiung_von")] = "2025-01-01 00:00:00";
    // An empty text is accepted as the end of the exemption and is expected to be stored as such.
    expected[row][column("ZuzahlBefreiung_bis")] = "";
    auto reply = call("/update_customer_payment_exemption",
                      R"({"customer_number":10004,"payment_exemption":"J",)"
                      R"("payment_exemption_from":"2025-01-01 00:00:00","payment_exemption_to":""})");
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(all_customers(), expected);

    // An unknown customer is not checked: nothing changes and the answer is true.
    EXPECT_EQ(call("/update_customer_payment_exemption", R"({"customer_number":99999,"payment_exemption":"N",)"
                                                         R"("payment_exemption_from":"a","payment_exemption_to":"b"})")
                  .body,
              success_body("true"));
    EXPECT_EQ(all_customers(), expected);
    // Unlike in /update_customer, all members are required and null is refused. The second body
    // has no closing brace, but it is read from left to right, so the error is the null ending at
    // character 49 and not the missing brace.
    check_cases(service, "/update_customer_payment_exemption",
                {{"member missing", R"({"customer_number":10004,"payment_exemption":"J","payment_exemption_from":"a"})",
                  400, failure_body("missing field `payment_exemption_to` at line 1 column 78")},
                 {"member null", R"({"customer_number":10004,"payment_exemption":null)", 400,
                  failure_body("invalid type: null, expected a string at line 1 column 49")}});
    EXPECT_EQ(all_customers(), expected);
}

// Helpers for the assignments of keys to customers in ZKdKundenSchluessel.
class UpdateCustomerKey : public FreshSandbox {
protected:
    // The inner SELECT sorts the keys before they are joined, giving for example "1,5". Without
    // any assignment group_concat gives NULL, which ifnull turns into an empty string.
    std::string keys(unsigned long customer) const {
        return scalar(
            "SELECT ifnull(group_concat(KundenSchlNr, ','), '') FROM (SELECT KundenSchlNr FROM "
            "ZKdKundenSchluessel WHERE KundenNr = " +
            std::to_string(customer) + " ORDER BY KundenSchlNr)");
    }
    // Writes the flag as true or false, because the route refuses a number there. For example,
    // body(10004, 1, false) gives {"customer_number":10004,"customer_key_nr":1,"delete":false}.
    static std::string body(unsigned long customer, unsigned long key, bool remove) {
        return R"({"customer_number":)" + std::to_string(customer) + R"(,"customer_key_nr":)" + std::to_string(key) +
               R"(,"delete":)" + (remove ? "true" : "false") + "}";
    }
};

// Each step starts from the keys the previous one left, so the steps cannot be reordered.
TEST_F(UpdateCustomerKey, AddsAndRemovesAssignments) {
    // The later expectations count on a customer without keys, so the test stops here if the
    // sample data has any.
    ASSERT_EQ(keys(10004), "");
    EXPECT_EQ(call("/update_customer_key", body(10004, 1, false)).body, success_body("true"));
    EXPECT_EQ(call("/update_customer_key", body(10004, 5, false)).body, success_body("true"));
    EXPECT_EQ(keys(10004), "1,5");
    // The database refuses a second assignment of the same key; its text is the answer.
    auto reply = call("/update_customer_key", body(10004, 1, false));
    EXPECT_EQ(reply.status, 500);
    // 23000 is the SQLSTATE class for a violated constraint. Just the start is compared, because
    // the rest of the text comes from the database.
    EXPECT_TRUE(reply.body.starts_with(R"({"success":false,"message":"State: 23000, )")) << reply.body;
    EXPECT_EQ(keys(10004), "1,5");
    EXPECT_EQ(call("/update_customer_key", body(10004, 1, true)).body, success_body("true"));
    EXPECT_EQ(keys(10004), "5");
    // Removing an assignment that does not exist succeeds and touches no other.
    EXPECT_EQ(call("/update_customer_key", body(10004, 1, true)).body, success_body("true"));
    EXPECT_EQ(keys(10004), "5");
    // Customer 10001 also has key 1. It would be gone if the removal looked at the key alone and
    // not at the customer too.
    EXPECT_EQ(keys(10001), "1,2");
    check_cases(service, "/update_customer_key",
                {{"delete missing", R"({"customer_number":10004,"customer_key_nr":1})", 400,
                  failure_body("missing field `delete` at line 1 column 45")},
                 {"delete as a number", R"({"customer_number":10004,"customer_key_nr":1,"delete":1})", 400,
                  failure_body("invalid type: integer `1`, expected a boolean at line 1 column 55")}});
    EXPECT_EQ(keys(10004), "5");
}

}  // namespace
}  // namespace tessaro::test
