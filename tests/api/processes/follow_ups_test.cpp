// /insert_wv: single follow-ups and group follow-ups tied by a supplementary number.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "../sandbox_routes.hpp"
#include "../write_guarantees.hpp"

namespace tessaro::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using InsertWv = FreshSandbox;

// The text in extra lands just before the closing brace, so it must be empty or begin with a
// comma. For example, ,"to_employee_number":3 adds one more member to the object.
std::string wv_body(const std::string& extra) {
    return R"({"sector":"AU","fall_nr":30001,"employee_number":1,"order_start_date":"2025-01-02",)"
           R"("timespan":14,"date":"2025-01-16","desc":"Nachfassen")" +
           extra + "}";
}

// The order of the columns fixes the order of the cells in the expected rows. The text ends after
// the WHERE clause with a blank, so a test can append its ORDER BY directly.
const std::string columns =
    "SELECT Bereich, SatzNr, ErfMitarbeiter, MitarbeiterNr, Erfdatum, Bemerkung, Archiv, ZeitraumTage, gelesen, "
    "Datum, WVZusatzNr, BereichArt, SatzNr2, WVNrSend FROM Wiedervorlagen WHERE SatzNr = 30001 ";

TEST_F(InsertWv, SingleFollowUp) {
    EXPECT_EQ(call("/insert_wv", wv_body(R"(,"to_employee_number":3)")).body, success_body("true"));
    EXPECT_EQ(call("/insert_wv", wv_body("")).body, success_body("true"));
    // The request without an addressee was sent second but is expected first, because its NULL
    // MitarbeiterNr sorts ahead of 3.
    EXPECT_EQ(query_rows(service.database(), columns + "ORDER BY MitarbeiterNr"),
              (Rows{{"AU", "30001", "1", "<null>", "2025-01-02", "Nachfassen", "0", "14", "0", "2025-01-16", "<null>",
                     "AU", "0", "0"},
                    {"AU", "30001", "1", "3", "2025-01-02", "Nachfassen", "0", "14", "0", "2025-01-16", "<null>", "AU",
                     "0", "0"}}));
}

TEST_F(InsertWv, GroupFollowUpsShareOneNumber) {
    // Group 1: employees 1, 2, 5; the highest number is 57. A single addressee is ignored.
    EXPECT_EQ(call("/insert_wv", wv_body(R"(,"to_wv_group_number":1,"to_employee_number":3)")).body,
              success_body("true"));
    // Employee 3 has no row here, and the last three columns stay NULL, where a single follow-up
    // gets AU, 0 and 0.
    EXPECT_EQ(query_rows(service.database(), columns + "ORDER BY MitarbeiterNr"),
              (Rows{{"AU", "30001", "1", "1", "2025-01-02", "Nachfassen", "0", "14", "0", "2025-01-16", "58", "<null>",
                     "<null>", "<null>"},
                    {"AU", "30001", "1", "2", "2025-01-02", "Nachfassen", "0", "14", "0", "2025-01-16", "58", "<null>",
                     "<null>", "<null>"},
                    {"AU", "30001", "1", "5", "2025-01-02", "Nachfassen", "0", "14", "0", "2025-01-16", "58", "<null>",
                     "<null>", "<null>"}}));
    EXPECT_EQ(scalar("SELECT WVGruppeNr FROM WVZusatz WHERE WVZusatzNr = 58"), "1");
}

TEST_F(InsertWv, FirstNumberIsTwoAndAnEmptyGroupStillDrawsOne) {
    // With the table empty there is no highest number to count on from. The expected start is then
    // 2, not 1.
    execute("DELETE FROM WVZusatz");
    EXPECT_EQ(call("/insert_wv", wv_body(R"(,"to_wv_group_number":77)")).body, success_body("true"));
    EXPECT_EQ(query_rows(service.database(), "SELECT WVZusatzNr, WVGruppeNr FROM WVZusatz"), (Rows{{"2", "77"}}));
    // Group 77 has no members, so the drawn number gets its WVZusatz row but no follow-up refers
    // to it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Wiedervorlagen WHERE SatzNr = 30001"), "0");
}

TEST_F(InsertWv, AMemberWithoutNumberIsRefusedBeforeAnyWrite) {
    // Employee 4 is a valid member beside the NULL one. A service that wrote row by row would
    // leave a follow-up for employee 4 behind, which the last count would show.
    execute("INSERT INTO ZMitWVGruppe (WVGruppeNr, MitarbeiterNr) VALUES (9, 4), (9, NULL)");
    auto reply = call("/insert_wv", wv_body(R"(,"to_wv_group_number":9)"));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("Wiedervorlagegruppe 9 hat ein Mitglied ohne Mitarbeiternummer"));
    // The highest number is still 57, so the refused request has not used one up.
    EXPECT_EQ(scalar("SELECT MAX(WVZusatzNr) FROM WVZusatz"), "57");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Wiedervorlagen WHERE SatzNr = 30001"), "0");
}

TEST_F(InsertWv, ParallelGroupsGetDistinctNumbers) {
    // Five clients send one request each, and group 2 yields two follow-ups per request. Two
    // requests sharing a number would show up as a count of 4 and a gap in the run 58 to 62.
    const auto outcome = check_writers_case(
        {"insert_wv",
         "",
         [](int, int) {
             return WriterRequest{"/insert_wv", wv_body(R"(,"to_wv_group_number":2)")};
         },
         {"SELECT WVZusatzNr, COUNT(*) FROM Wiedervorlagen WHERE SatzNr = 30001 GROUP BY WVZusatzNr ORDER BY 1"}},
        {.services = 1, .clients_per_service = 5, .rounds = 1}, &service);
    EXPECT_EQ(outcome.state.at(0), (Rows{{"58", "2"}, {"59", "2"}, {"60", "2"}, {"61", "2"}, {"62", "2"}}));
}

TEST_F(InsertWv, RefusesAnIncompleteRequest) {
    auto reply = call("/insert_wv", R"({"sector":"AU"})");
    // Only the start of the message is compared, so the test does not depend on the position the
    // parser appends.
    EXPECT_EQ(reply.status, 400);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":false,"message":"missing field `fall_nr`)")) << reply.body;
}

}  // namespace
}  // namespace tessaro::test
