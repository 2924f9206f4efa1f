// /insert_customer on fresh sandbox databases: the derived status, the stored row, the number
// range, and that a failure leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "../sandbox_routes.hpp"
#include "../write_guarantees.hpp"

namespace tessaro::test {
namespace {

// The sample's customer number range ends at 10092.
constexpr unsigned long last_sample_customer = 10092;

class InsertCustomer : public FreshSandbox {
protected:
    // What a creation may leave behind: customers, audit rows, the counter.
    std::string state() const {
        return scalar(
            "SELECT (SELECT count(*) FROM Kunden) || '/' || (SELECT count(*) FROM Protokoll) || '/' || "
            "ifnull((SELECT quote(Wert) FROM Nummernkreise WHERE LfdNr = 13), 'none')");
    }
};

TEST_F(InsertCustomer, DerivesTheStatusFromPayerAndExtendedStatus) {
    struct Case {
        const char* name;
        std::string members;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"no payer comes first", R"("kknr":null,"extended_status":"1000")", "P"},
        {"no payer, no extended status", R"("extended_status":null)", "P"},
        {"payer 0 is a payer", R"("kknr":0,"extended_status":"1000")", "M"},
        {"1 is M", R"("kknr":1,"extended_status":"10000")", "M"},
        {"3 is F", R"("kknr":1,"extended_status":"30000")", "F"},
        {"5 is R", R"("kknr":1,"extended_status":"5")", "R"},
        {"leading blanks are skipped", R"("kknr":1,"extended_status":"  30")", "F"},
        {"leading letters are skipped", R"("kknr":1,"extended_status":"ab5c")", "R"},
        {"2 is none", R"("kknr":1,"extended_status":"2")", "<null>"},
        {"0 is none", R"("kknr":1,"extended_status":"01")", "<null>"},
        {"no numeric character", R"("kknr":1,"extended_status":"abc")", "<null>"},
        {"empty", R"("kknr":1,"extended_status":"")", "<null>"},
        {"payer without extended status", R"("kknr":1)", "<null>"},
        // Any numeric character counts as the first one, not only the digits 0 to 9.
        {"superscript two first", R"("kknr":1,"extended_status":"²1")", "<null>"},
        {"Arabic-Indic three first", R"("kknr":1,"extended_status":"٣1")", "<null>"},
    };
    unsigned long number = last_sample_customer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/insert_customer", R"({"p_level":"1",)" + c.members + "}");
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.body, success_body(std::to_string(++number)));
        EXPECT_EQ(scalar("SELECT STATUS FROM Kunden WHERE KundenNr = " + std::to_string(number)), c.status);
    }
}

TEST_F(InsertCustomer, StoresEveryMemberInItsColumn) {
    const std::string body =
        R"({"name1":"D'Angelo","name2":"weiß","name3":"c/o Pflegeheim","name4":"Zimmer 4","http":"www.example.de",)"
        R"("email":"x@example.de","street":"Hauptstraße 1","mailbox":"PF 12","country_code":"D","postal_code":"12345",)"
        R"("city":"Musterstadt","phone1":"0301 1","phone2":"0301 2","fax":"0301 3","text":"Zuzahlung 5 €",)"
        R"("birthday":"1950-01-31","kknr":2,"mgl_nr1":"M-1","prescriber_nr":3,"intermediary_nr":4,"p_level":"2",)"
        R"("extended_status":"30000","by_chip_card":1,"kuka_nr":5,"hospital_admission":"2024-01-02",)"
        R"("hospital_discharge":"2024-01-09","payment_exemption":"J","payment_exemption_from":"2024-01-01",)"
        R"("payment_exemption_to":"2024-12-31","foreign_reference":6,"iban":"DE00","bic":"BIC1",)"
        R"("employee_create":7,"care_level":"3","payer_group_number":2})";
    auto reply = call("/insert_customer", body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, success_body("10093"));

    const auto rows =
        query_rows(service.database(),
                   "SELECT KundenNr, KURZNAME, NAME1, NAME2, NAME3, NAME4, HTTP, EMAIL, STRASSE, POSTFACH, "
                   "LKZ, PLZ, ORT, TELEFON1, TELEFON2, TELEFAX, ZUTEXT, KGEBDAT, STATUS, KKNR, MGL_NR1, "
                   "VerordnerNr, VermittlerNr, p_stufe, ErwStatus, Per_Chipkarte, kuka_nr, "
                   "Krankenhausaufnahme, Krankenhausentlassung, Zuzahlungsbefreiung, ZuzahlBefreiung_von, "
                   "ZuzahlBefreiung_bis, Fremdreferenz, iban, bicswift, mitarbeiter_anlage, PflegeGrad, "
                   "KTGruppeNr FROM Kunden WHERE KundenNr = 10093");
    const std::vector<std::vector<std::string>> expected = {{"10093",
                                                             "weiß",
                                                             "D'Angelo",
                                                             "weiß",
                                                             "c/o Pflegeheim",
                                                             "Zimmer 4",
                                                             "www.example.de",
                                                             "x@example.de",
                                                             "Hauptstraße 1",
                                                             "PF 12",
                                                             "D",
                                                             "12345",
                                                             "Musterstadt",
                                                             "0301 1",
                                                             "0301 2",
                                                             "0301 3",
                                                             "Zuzahlung 5 €",
                                                             "1950-01-31",
                                                             "F",
                                                             "2",
                                                             "M-1",
                                                             "3",
                                                             "4",
                                                             "2",
                                                             "30000",
                                                             "1",
                                                             "5",
                                                             "2024-01-02",
                                                             "2024-01-09",
                                                             "J",
                                                             "2024-01-01",
                                                             "2024-12-31",
                                                             "6",
                                                             "DE00",
                                                             "BIC1",
                                                             "7",
                                                             "3",
                                                             "2"}};
    EXPECT_EQ(rows, expected);
    // Customer since: now, in UTC.
    EXPECT_EQ(scalar("SELECT abs(strftime('%s', Kunde_seit) - strftime('%s', 'now')) < 60 AND "
                     "Kunde_seit GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
                     "FROM Kunden WHERE KundenNr = 10093"),
              "1");
    EXPECT_EQ(scalar("SELECT Wert FROM Nummernkreise WHERE LfdNr = 13"), "10093");
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT Tabelle, MitarbeiterNr, PrimaryKey, Operation, Datum = (SELECT Kunde_seit FROM "
                         "Kunden WHERE KundenNr = 10093) FROM Protokoll WHERE PrimaryKey = '10093'"),
              (std::vector<std::vector<std::string>>{{"Kunden", "7", "10093", "i", "1"}}));
}

TEST_F(InsertCustomer, OnlyPLevelIsRequired) {
    auto reply = call("/insert_customer", R"({"p_level":""})");
    ASSERT_EQ(reply.body, success_body("10093"));
    // Every other column NULL; the audit row names employee 0.
    EXPECT_EQ(scalar("SELECT count(*) FROM Kunden WHERE KundenNr = 10093 AND p_stufe = '' AND STATUS = 'P' AND "
                     "coalesce(KURZNAME, NAME1, NAME2, KKNR, ErwStatus, mitarbeiter_anlage, KTGruppeNr) IS NULL"),
              "1");
    EXPECT_EQ(scalar("SELECT MitarbeiterNr FROM Protokoll WHERE PrimaryKey = '10093'"), "0");
    const std::string before = state();
    check_cases(
        service, "/insert_customer",
        {{"p_level missing", R"({"name1":"Neu"})", 400, failure_body("missing field `p_level` at line 1 column 15")},
         {"p_level null", R"({"p_level":null})", 400,
          failure_body("invalid type: null, expected a string at line 1 column 15")},
         {"payer as a string", R"({"p_level":"1","kknr":"2"})", 400,
          failure_body(R"(invalid type: string \"2\", expected u32 at line 1 column 25)")}});
    EXPECT_EQ(state(), before);
}

TEST_F(InsertCustomer, ParallelCreationsGetConsecutiveNumbers) {
    constexpr int count = 32;
    const auto outcome =
        check_writers_case({"insert_customer",
                            "",
                            [](int client, int) {
                                return WriterRequest{"/insert_customer", R"({"p_level":"1","name1":"Parallel )" +
                                                                             std::to_string(client) + "\"}"};
                            },
                            {"SELECT Wert FROM Nummernkreise WHERE LfdNr = 13",
                             "SELECT count(*) FROM Kunden WHERE NAME1 LIKE 'Parallel %'",
                             "SELECT count(DISTINCT PrimaryKey) FROM Protokoll WHERE CAST(PrimaryKey AS INTEGER) > " +
                                 std::to_string(last_sample_customer)}},
                           {.services = 1, .clients_per_service = count, .rounds = 1}, &service);
    std::vector<unsigned long> numbers;
    for (const auto& answer : outcome.answers)
        for (auto n : numbers_of("data", answer)) numbers.push_back(n);
    std::ranges::sort(numbers);
    std::vector<unsigned long> expected(count);
    for (int i = 0; i < count; ++i) expected[i] = last_sample_customer + 1 + i;
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(
        outcome.state,
        (std::vector<Rows>{{{std::to_string(expected.back())}}, {{std::to_string(count)}}, {{std::to_string(count)}}}));
}

TEST_F(InsertCustomer, ACounterThatGivesNoNumberStopsBeforeAnyWrite) {
    struct Case {
        const char* name;
        std::string change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"counter row missing", "DELETE FROM Nummernkreise WHERE LfdNr = 13",
         "Nummernkreis 13 (Kunden) nicht gefunden"},
        {"counter NULL", "UPDATE Nummernkreise SET Wert = NULL WHERE LfdNr = 13",
         "Nummernkreis 13 (Kunden) hat keinen Wert"},
        {"counter not a number", "UPDATE Nummernkreise SET Wert = 'abc' WHERE LfdNr = 13",
         "Nummernkreis 13 (Kunden) hat keinen gültigen Wert: abc"},
        {"counter negative", "UPDATE Nummernkreise SET Wert = -1 WHERE LfdNr = 13",
         "Nummernkreis 13 (Kunden) hat keinen gültigen Wert: -1"},
        {"counter at the end of the range", "UPDATE Nummernkreise SET Wert = 4294967295 WHERE LfdNr = 13",
         "Nummernkreis 13 (Kunden) ist erschöpft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        execute(c.change);
        const std::string before = state();
        auto reply = call("/insert_customer", R"({"p_level":"1","name1":"Neu"})");
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body, failure_body(c.message));
        EXPECT_EQ(state(), before);
        execute("INSERT OR REPLACE INTO Nummernkreise (LfdNr, Bez, Wert) VALUES (13, 'KUNDEN', 10092)");
    }
    // The last number of the range is still given out.
    execute("UPDATE Nummernkreise SET Wert = 4294967294 WHERE LfdNr = 13");
    EXPECT_EQ(call("/insert_customer", R"({"p_level":"1"})").body, success_body("4294967295"));
}

}  // namespace
}  // namespace tessaro::test
