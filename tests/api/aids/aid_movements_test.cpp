// /insert_rm_movement and /return_rm: the journal rows, the returned aid, the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aid_tables.hpp"

namespace tessaro::test {
namespace {

using AidMovements = FreshSandbox;

// Picks the rows written by the test by their date. The comparison is one of texts: "2025-03-01"
// sorts after "2025" and is taken, "2024-12-31" is not. Sorting by rowid gives the order in which
// the rows were inserted.
Rows new_movements(const Service& service) {
    const std::string where = " FROM REHABEWEGUNGEN WHERE Datum > '2025' ORDER BY rowid";
    // The stamps vary from run to run, so they are checked here for their form and left out of the
    // rows returned.
    for (const auto& stamp : query_rows(service.database(), "SELECT Datum" + where))
        EXPECT_TRUE(is_time_stamp(stamp.front())) << stamp.front();
    return query_rows(service.database(),
                      "SELECT rehanr, KTNR_V, sonstiges, vorgangsart, mitarbeiternr, inventarnr, lagerortnr_von, "
                      "lagerortnr_nach, Belegart, BelegNr, BelegPos" +
                          where);
}

// Two relocations of one aid, the second without an inventory number, must give two rows and not
// one that is overwritten.
TEST_F(AidMovements, RelocationsAreJournalledOneRowEach) {
    auto reply = call("/insert_rm_movement", R"({"reha_nr":4705,"employee_number":3,"inventory_number":"815001",)"
                                             R"("storage_place_number_from":2,"storage_place_number_to":3})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("null"));
    reply = call("/insert_rm_movement",
                 R"({"reha_nr":4705,"employee_number":4,"storage_place_number_from":3,"storage_place_number_to":1})");
    EXPECT_EQ(reply.body, success_body("null"));
    // The remark and the type 19 come from the service, as the request has no member for them. The
    // payer and the three document columns stay NULL.
    EXPECT_EQ(
        new_movements(service),
        (Rows{{"4705", "<null>", "Umlagerung durch Velmo", "19", "3", "815001", "2", "3", "<null>", "<null>", "<null>"},
              {"4705", "<null>", "Umlagerung durch Velmo", "19", "4", "<null>", "3", "1", "<null>", "<null>",
               "<null>"}}));
    // The aid's own storage place stays.
    EXPECT_EQ(scalar("SELECT lagerortnr FROM Rehamittel WHERE REHANR = 4705"), "2");
}

TEST_F(AidMovements, RelocationFailuresWriteNothing) {
    // One message covers both places, whichever of the two is missing.
    const std::string missing = "Für die Umlagerung fehlt die Lagerort Nummer von oder nach";
    // A place sent as null counts as missing, like one that is left out. The absent employee has
    // both places given, so its own message is the one expected.
    const std::vector<RouteCase> cases = {
        {"no place to", R"({"reha_nr":4705,"employee_number":3,"storage_place_number_from":2})", 400,
         failure_body(missing)},
        {"no place from",
         R"({"reha_nr":4705,"employee_number":3,"storage_place_number_to":2,)"
         R"("storage_place_number_from":null})",
         400, failure_body(missing)},
        {"no place", R"({"reha_nr":4705,"employee_number":3})", 400, failure_body(missing)},
        {"employee missing", R"({"reha_nr":4705,"storage_place_number_from":2,"storage_place_number_to":3})", 400,
         failure_start("missing field `employee_number`"), true},
    };
    // Compared after the whole table has run, as a refused request may not leave a journal row
    // behind.
    const auto before = aid_tables(service.database());
    check_cases(service, "/insert_rm_movement", cases);
    EXPECT_EQ(aid_tables(service.database()), before);
}

TEST_F(AidMovements, ReturnMarksTheCasesAidAndJournalsIt) {
    // Case 1230 supplies aid 4701.
    const auto case_before = query_rows(service.database(), "SELECT * FROM Fallversorgung WHERE FallVNr = 1230");
    // The request names no aid. The service finds 4701 through case 1230, which is why the status
    // is read from that aid below.
    auto reply = call("/return_rm", R"({"fall_v_nr":1230,"kt_nr":1,"employee_number":3,)"
                                    R"("inventory_number":"INV-4701","order_nr":30001})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(scalar("SELECT STATUS FROM Rehamittel WHERE REHANR = 4701"), "6");
    // The order number appears twice, in the remark and as the document number of type AU with
    // position 1. Both storage places are NULL, as a return names none.
    EXPECT_EQ(new_movements(service), (Rows{{"4701", "1", "Tausch/RücknahmeRes durch Velmo Auftrag 30001", "4", "3",
                                             "INV-4701", "<null>", "<null>", "AU", "30001", "1"}}));
    EXPECT_EQ(query_rows(service.database(), "SELECT * FROM Fallversorgung WHERE FallVNr = 1230"), case_before);

    // Without payer and inventory number both are NULL in the journal.
    reply = call("/return_rm", R"({"fall_v_nr":1231,"employee_number":2,"order_nr":30002})");
    EXPECT_EQ(reply.body, success_body("null"));
    // The row of the first return is still in the journal, so the newest is taken from the end.
    // Its aid 4703 comes from case 1231.
    EXPECT_EQ(new_movements(service).back(),
              (std::vector<std::string>{"4703", "<null>", "Tausch/RücknahmeRes durch Velmo Auftrag 30002", "4", "2",
                                        "<null>", "<null>", "<null>", "AU", "30002", "1"}));
}

TEST_F(AidMovements, ReturnFailuresWriteNothing) {
    const std::string no_aid = "Kein Rehamittel am Fall gefunden";
    // A case that has no aid and a case that does not exist get the same answer, so a client
    // cannot tell them apart by the message.
    const std::vector<RouteCase> cases = {
        {"case without aid", R"({"fall_v_nr":1233,"employee_number":3,"order_nr":30001})", 400, failure_body(no_aid)},
        {"unknown case", R"({"fall_v_nr":9999,"employee_number":3,"order_nr":30001})", 400, failure_body(no_aid)},
        {"order missing", R"({"fall_v_nr":1230,"employee_number":3})", 400, failure_start("missing field `order_nr`"),
         true},
    };
    const auto before = aid_tables(service.database());
    check_cases(service, "/return_rm", cases);
    // Neither a changed aid status nor a journal row may remain from the refused returns.
    EXPECT_EQ(aid_tables(service.database()), before);
}

}  // namespace
}  // namespace tessaro::test
