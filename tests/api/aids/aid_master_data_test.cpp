// /insert_rm and /update_rm: the number range REHAMITTEL, the columns written, the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../write_guarantees.hpp"
#include "aid_tables.hpp"

namespace tessaro::test {
namespace {

using AidMasterData = FreshSandbox;

// The members without the enclosing braces, so that an insert can wrap them as they are and an
// update can append reha_nr before closing the object.
const std::string full_aid =
    R"("status":2,"product_group_number":"13","short_description":"Rollator Neu","description1":"Rollator",)"
    R"("description2":"faltbar","model":"Vital 70","fahrg_nr":"FG-1","serien_nr":"SN-1","seat_width":"46 cm",)"
    R"("build_year":"2025","register_number":"R-13-0100","branch_nr":2,"himi_nr":"10.50.04.0003",)"
    R"("description3":"mit Korb","condition":1,"new_value":310,"inventory_number":"INV-NEU")";

// Ends in "REHANR = " so that the caller appends the number. The expected rows below are
// positional, so a change to the column order has to be made in them too. EIGEN and the columns
// from Grund_Euro on have no member in the request.
constexpr const char* aid_columns =
    "SELECT REHANR, WARENGRUPPENR, KURZBEZEICHNUNG, BEZEICHNUNG1, BEZEICHNUNG2, EIGEN, MODELL, FAHRGNR, SERIENNR, "
    "SITZBREITE, BAUJAHR, STATUS, REGISTERNUMMER, FILIALENR, HIMI_NR, Bezeichnung3, zustand, neuwert, inventarnr, "
    "Grund_Euro, Abgeschrieben, GWG, kttyp, Archiv, KTNR, KUNDENNR, lagerortnr, SONSTIGES FROM Rehamittel WHERE REHANR "
    "= ";

// An empty value comes back as the text NULL, which keeps it apart from a number.
std::string range(const Service& service) {
    return scalar(service.database(), "SELECT ifnull(Wert, 'NULL') FROM Nummernkreise WHERE Bez = 'REHAMITTEL'");
}

TEST_F(AidMasterData, InsertRmTakesTheNextNumberOfTheRange) {
    // The range stands at 4711 when the test starts, so the first aid drawn is 4712.
    auto reply = call("/insert_rm", "{" + full_aid + "}");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("4712"));
    // The request's values come back as text; new_value 310 reads "310.0". EIGEN, Grund_Euro and
    // kttyp are 1, and Abgeschrieben, GWG and Archiv are 0, though the request names none of them.
    EXPECT_EQ(query_rows(service.database(), std::string(aid_columns) + "4712"),
              (Rows{{"4712",      "13",      "Rollator Neu",
                     "Rollator",  "faltbar", "1",
                     "Vital 70",  "FG-1",    "SN-1",
                     "46 cm",     "2025",    "2",
                     "R-13-0100", "2",       "10.50.04.0003",
                     "mit Korb",  "1",       "310.0",
                     "INV-NEU",   "1",       "0",
                     "0",         "1",       "0",
                     "<null>",    "<null>",  "<null>",
                     "<null>"}}));
    // The time differs from run to run, so it is left out of the row above and checked for its
    // form alone.
    EXPECT_TRUE(is_time_stamp(scalar("SELECT DATUM_ANL FROM Rehamittel WHERE REHANR = 4712")));
    // The range holds the last number given out, not the next one.
    EXPECT_EQ(range(service), "4712");

    // Only status and product group: every other master-data column is NULL.
    reply = call("/insert_rm", R"({"status":1,"product_group_number":"12","model":null})");
    // The model is sent as null and the other optional members are left out; both end as NULL. The
    // fixed values such as EIGEN 1 are the same as for the full request.
    EXPECT_EQ(reply.body, success_body("4713"));
    EXPECT_EQ(query_rows(service.database(), std::string(aid_columns) + "4713"),
              (Rows{{"4713",   "12", "<null>", "<null>", "<null>", "1",      "<null>", "<null>", "<null>", "<null>",
                     "<null>", "1",  "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "1",
                     "0",      "0",  "1",      "0",      "<null>", "<null>", "<null>", "<null>"}}));
    EXPECT_EQ(range(service), "4713");
}

TEST_F(AidMasterData, InsertRmOnAnEmptyRangeIsAidOne) {
    // The row of the range stays and just its value is emptied. Removing the row is a different
    // case, which is refused in the failure test below.
    execute("UPDATE Nummernkreise SET Wert = NULL WHERE Bez = 'REHAMITTEL'");
    EXPECT_EQ(call("/insert_rm", "{" + full_aid + "}").body, success_body("1"));
    EXPECT_EQ(scalar("SELECT KURZBEZEICHNUNG FROM Rehamittel WHERE REHANR = 1"), "Rollator Neu");
    EXPECT_EQ(range(service), "1");
}

TEST_F(AidMasterData, ParallelInsertsDrawDistinctNumbers) {
    // One service with eight clients and one round makes eight inserts with the same body. The two
    // queries give the state afterwards: where the range stands and how many aids were written.
    const auto outcome =
        check_writers_case({"insert_rm",
                            "",
                            [](int, int) {
                                return WriterRequest{"/insert_rm", "{" + full_aid + "}"};
                            },
                            {"SELECT Wert FROM Nummernkreise WHERE Bez = 'REHAMITTEL'",
                             "SELECT COUNT(*) FROM Rehamittel WHERE KURZBEZEICHNUNG = 'Rollator Neu'"}},
                           {.services = 1, .clients_per_service = 8, .rounds = 1}, &service);
    // The numbers from the answers are gathered into one list.
    std::vector<unsigned long> numbers;
    for (const auto& answer : outcome.answers)
        for (auto n : numbers_of("data", answer)) numbers.push_back(n);
    // Exactly 4712 to 4719: a number drawn twice or skipped would break the sequence.
    EXPECT_EQ(numbers, (std::vector<unsigned long>{4712, 4713, 4714, 4715, 4716, 4717, 4718, 4719}));
    // 4711 + 8 = 4719 for the range, and eight rows, so no answer reported a number without its
    // aid being stored.
    EXPECT_EQ(outcome.state, (std::vector<Rows>{{{"4719"}}, {{"8"}}}));
}

TEST_F(AidMasterData, InsertRmFailuresWriteNothing) {
    struct Failure {
        const char* name;
        // Empty for the cases in which the request itself is at fault and the database stays as it
        // is.
        std::string fault;  // SQL run on the database first
        std::string body;
        long status;
        std::string message;  // the start of the message
    };
    const std::string aid = "{" + full_aid + "}";
    // An absent product group is answered like an unknown one, with 500, while an absent status is
    // refused with 400. The exhausted range stands at 4294967295, the largest unsigned 32-bit
    // number, which has no successor.
    const std::vector<Failure> cases = {
        {"product group absent", "", R"({"status":1})", 500, "Warengruppe nicht gefunden"},
        {"product group unknown", "", R"({"status":1,"product_group_number":"98"})", 500, "Warengruppe nicht gefunden"},
        {"number range missing", "DELETE FROM Nummernkreise WHERE Bez = 'REHAMITTEL'", aid, 500,
         "Nummernkreis REHAMITTEL nicht gefunden"},
        {"number range exhausted", "UPDATE Nummernkreise SET Wert = 4294967295 WHERE Bez = 'REHAMITTEL'", aid, 500,
         "Nummernkreis REHAMITTEL ist erschöpft"},
        {"status missing", "", R"({"product_group_number":"12"})", 400, "missing field `status`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and two of them damage the range, so its row is put back at
        // 4711 before each case. The delete comes first because the row may or may not still be
        // there.
        execute(
            "DELETE FROM Nummernkreise WHERE Bez = 'REHAMITTEL'; "
            "INSERT INTO Nummernkreise (LfdNr, Bez, Wert) VALUES (21, 'REHAMITTEL', 4711)");
        if (!c.fault.empty()) execute(c.fault);
        // Taken after the fault was applied, so the comparison shows what the request changed and
        // not what the test did.
        const auto before = aid_tables(service.database());
        auto reply = call("/insert_rm", c.body);
        EXPECT_EQ(reply.status, c.status);
        // Compared by its beginning, since the table gives the start of the message.
        EXPECT_TRUE(reply.body.starts_with(failure_start(c.message))) << reply.body;
        EXPECT_EQ(aid_tables(service.database()), before);
    }
}

// An update replaces the whole master data: the first request fills the columns, the second
// empties those it does not name. A separate set of columns must survive both.
TEST_F(AidMasterData, UpdateRmWritesEveryMasterDataColumn) {
    // Aid 4710: not the store's own, payer 1, customer 10001, storage place 77, a remark.
    const std::string kept =
        "SELECT REHANR, DATUM_ANL, EIGEN, kttyp, KTNR, KUNDENNR, lagerortnr, SONSTIGES, "
        "Grund_Euro FROM Rehamittel WHERE REHANR = 4710";
    // These are columns the request cannot name. They are read once here and compared after both
    // updates.
    const auto kept_before = query_rows(service.database(), kept);

    // The number of the aid is appended to the shared members: the text closes with
    // ,"reha_nr":4710}.
    auto reply = call("/update_rm", "{" + full_aid + R"(,"reha_nr":4710})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT WARENGRUPPENR, KURZBEZEICHNUNG, BEZEICHNUNG1, BEZEICHNUNG2, MODELL, FAHRGNR, "
                         "SERIENNR, SITZBREITE, BAUJAHR, STATUS, REGISTERNUMMER, FILIALENR, HIMI_NR, Bezeichnung3, "
                         "zustand, neuwert, inventarnr FROM Rehamittel WHERE REHANR = 4710"),
              (Rows{{"13", "Rollator Neu", "Rollator", "faltbar", "Vital 70", "FG-1", "SN-1", "46 cm", "2025", "2",
                     "R-13-0100", "2", "10.50.04.0003", "mit Korb", "1", "310.0", "INV-NEU"}}));
    // EIGEN above all: an insert writes 1 there, but an update must leave the value of an aid that
    // is not the store's own.
    EXPECT_EQ(query_rows(service.database(), kept), kept_before);

    // Absent members set their columns to NULL.
    reply = call("/update_rm", R"({"reha_nr":4710,"status":3,"product_group_number":"12"})");
    // Nothing is merged with the values of the first update: the short description just written is
    // gone, while the status and the product group take the new values.
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT WARENGRUPPENR, KURZBEZEICHNUNG, BEZEICHNUNG1, BEZEICHNUNG2, MODELL, FAHRGNR, "
                         "SERIENNR, SITZBREITE, BAUJAHR, STATUS, REGISTERNUMMER, FILIALENR, HIMI_NR, Bezeichnung3, "
                         "zustand, neuwert, inventarnr FROM Rehamittel WHERE REHANR = 4710"),
              (Rows{{"12", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "3",
                     "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"}}));
    EXPECT_EQ(query_rows(service.database(), kept), kept_before);
}

TEST_F(AidMasterData, UpdateRmFailuresWriteNothing) {
    // The first row is wrong in two ways, and the message it expects shows which check comes
    // first. Aid 4701 in the second row exists, so there the product group is the one fault.
    const std::vector<RouteCase> cases = {
        // The product group is checked before the aid.
        {"unknown product group and aid", R"({"reha_nr":9999,"status":1,"product_group_number":"98"})", 500,
         failure_body("Warengruppe nicht gefunden")},
        {"product group absent", R"({"reha_nr":4701,"status":1})", 500, failure_body("Warengruppe nicht gefunden")},
        {"unknown aid", R"({"reha_nr":9999,"status":1,"product_group_number":"12"})", 500,
         failure_body("Rehamittel nicht gefunden")},
        {"aid number missing", R"({"status":1,"product_group_number":"12"})", 400,
         failure_start("missing field `reha_nr`"), true},
    };
    // One snapshot serves the whole table, because none of the requests may write. A change made
    // by any of them would still show at the end.
    const auto before = aid_tables(service.database());
    check_cases(service, "/update_rm", cases);
    EXPECT_EQ(aid_tables(service.database()), before);
}

}  // namespace
}  // namespace tessaro::test
