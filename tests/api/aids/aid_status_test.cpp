// /update_rehamittel_status (hand-out and storage entry), /update_rehamittel and /update_series_nr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aid_tables.hpp"

namespace tessaro::test {
namespace {

using AidStatus = FreshSandbox;

constexpr const char* movement_columns =
    "SELECT rehanr, KTNR_V, sonstiges, vorgangsart, mitarbeiternr, inventarnr, lagerortnr_von, lagerortnr_nach, "
    "Belegart, BelegNr, BelegPos FROM REHABEWEGUNGEN ";

// The movements of an aid written after the sample's, and their time stamps.
Rows new_movements(const Service& service, unsigned reha_nr) {
    const std::string where = "WHERE rehanr = " + std::to_string(reha_nr) + " AND Datum > '2025' ORDER BY rowid";
    for (const auto& stamp : query_rows(service.database(), "SELECT Datum FROM REHABEWEGUNGEN " + where))
        EXPECT_TRUE(is_time_stamp(stamp.front())) << stamp.front();
    return query_rows(service.database(), movement_columns + where);
}

std::string aid_of(const Service& service, unsigned reha_nr) {
    return scalar(
        service.database(),
        "SELECT STATUS || ' ' || ifnull(KUNDENNR, 'NULL') FROM Rehamittel WHERE REHANR = " + std::to_string(reha_nr));
}

Rows receipt_records(const Service& service, unsigned order_nr) {
    return query_rows(service.database(),
                      "SELECT BelegArt, BelegNr, BelegPosition, Registernummer, Himi_Nr FROM BelegPositionRM "
                      "WHERE BelegNr = " +
                          std::to_string(order_nr) + " ORDER BY BelegPosition");
}

TEST_F(AidStatus, HandOutCreatesTheReceiptPositionRecord) {
    // Order 30008 carries aid 4702 on position 1 and has no receipt-position record yet.
    auto reply = call("/update_rehamittel_status", R"({"reha_nr":4702,"kt_nr":4,"employee_number":3,)"
                                                   R"("inventory_number":"INV-4702","order_number":30008,)"
                                                   R"("customer_number":10008})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(aid_of(service, 4702), "5 10008");
    EXPECT_EQ(new_movements(service, 4702), (Rows{{"4702", "4", "Ausgabe durch Velmo Auftrag 30008", "2", "3",
                                                   "INV-4702", "<null>", "<null>", "AU", "30008", "1"}}));
    EXPECT_EQ(receipt_records(service, 30008), (Rows{{"AU", "30008", "1", "R-12-0002", "18.50.03.0002"}}));
}

TEST_F(AidStatus, HandOutCompletesAnIncompleteRecordAndLeavesACompleteOne) {
    // Order 30009's record holds only the aid-catalogue number: both columns come from aid 4705.
    execute("UPDATE BelegPositionRM SET Himi_Nr = 'alt' WHERE BelegNr = 30009");
    auto reply = call("/update_rehamittel_status", R"({"reha_nr":4705,"employee_number":3,"order_number":30009})");
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(aid_of(service, 4705), "5 NULL");
    EXPECT_EQ(new_movements(service, 4705), (Rows{{"4705", "<null>", "Ausgabe durch Velmo Auftrag 30009", "2", "3",
                                                   "<null>", "<null>", "<null>", "AU", "30009", "1"}}));
    EXPECT_EQ(receipt_records(service, 30009), (Rows{{"AU", "30009", "1", "R-13-0005", "10.50.04.0002"}}));

    // Order 30001's record for aid 4707 is complete: it stays as it is although the aid's numbers differ.
    execute("UPDATE Rehamittel SET REGISTERNUMMER = 'R-neu', HIMI_NR = NULL WHERE REHANR = 4707");
    reply = call("/update_rehamittel_status", R"({"reha_nr":4707,"employee_number":3,"order_number":30001})");
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(receipt_records(service, 30001), (Rows{{"AU", "30001", "1", "R-12-0007", "18.50.02.0001"}}));
}

TEST_F(AidStatus, HandOutTakesThePositionWithTheLowestRunningNumber) {
    // All three positions of order 30001 carry aid 4707; position 3 now comes first. It has no
    // record yet (position 1 has a complete one), so the record written shows the position chosen.
    execute("UPDATE Auftragsposition SET LfdNr = 4 - LfdNr WHERE AuftragNr = 30001");
    auto reply = call("/update_rehamittel_status", R"({"reha_nr":4707,"employee_number":3,"order_number":30001})");
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(receipt_records(service, 30001), (Rows{{"AU", "30001", "1", "R-12-0007", "18.50.02.0001"},
                                                     {"AU", "30001", "3", "R-12-0007", "18.50.02.0001"}}));
}

TEST_F(AidStatus, StorageEntryClearsTheCustomerAndJournalsThePlace) {
    auto reply = call("/update_rehamittel_status",
                      R"({"reha_nr":4701,"employee_number":2,"storage_place_number":2,"customer_number":null})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(aid_of(service, 4701), "2 NULL");
    EXPECT_EQ(new_movements(service, 4701), (Rows{{"4701", "<null>", "Einlagerung durch Velmo", "15", "2", "<null>",
                                                   "<null>", "2", "<null>", "<null>", "<null>"}}));
    // The aid's own storage place is set by /update_rehamittel, not here.
    EXPECT_EQ(scalar("SELECT ifnull(lagerortnr, 'NULL') FROM Rehamittel WHERE REHANR = 4701"), "NULL");
}

TEST_F(AidStatus, FailuresWriteNothing) {
    const std::vector<RouteCase> cases = {
        {"storage entry without place", R"({"reha_nr":4701,"employee_number":2,"customer_number":10001})", 400,
         failure_start("Für die Einlagerung fehlt die Lagerort Nummer"), true},
        {"hand-out of an unknown aid", R"({"reha_nr":9999,"employee_number":3,"order_number":30008})", 500,
         failure_start("Rehamittel nicht gefunden"), true},
        {"aid not on the order", R"({"reha_nr":4701,"employee_number":3,"order_number":30008,"customer_number":1})",
         500, failure_start("Auftragsposition wurde nicht gefunden"), true},
        {"employee missing", R"({"reha_nr":4701,"storage_place_number":2})", 400,
         failure_start("missing field `employee_number`"), true},
    };
    const auto before = aid_tables(service.database());
    check_cases(service, "/update_rehamittel_status", cases);
    EXPECT_EQ(aid_tables(service.database()), before);
}

TEST_F(AidStatus, UpdateRehamittelSetsAnExistingStoragePlace) {
    const auto before = aid_tables(service.database());
    auto reply = call("/update_rehamittel", R"({"reha_nr":4701,"storage_place_number":77})");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, failure_body("Ungültige Lagerort Nummer"));
    EXPECT_EQ(aid_tables(service.database()), before);

    reply = call("/update_rehamittel", R"({"reha_nr":9999,"storage_place_number":3})");  // no such aid
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(aid_tables(service.database()), before);

    reply = call("/update_rehamittel", R"({"reha_nr":4701,"storage_place_number":3})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("null"));
    EXPECT_EQ(scalar("SELECT lagerortnr FROM Rehamittel WHERE REHANR = 4701"), "3");
}

TEST_F(AidStatus, UpdateSeriesNrSetsTheSerialNumber) {
    const auto before = aid_tables(service.database());
    auto reply = call("/update_series_nr", R"({"rm_nr":9999,"series_nr":"SN-X"})");  // no such aid
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(aid_tables(service.database()), before);

    reply = call("/update_series_nr", R"({"rm_nr":4701,"series_nr":"SN-2025' WHERE 1=1 --"})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(scalar("SELECT group_concat(REHANR) FROM Rehamittel WHERE SERIENNR LIKE 'SN-2025%'"), "4701");
    EXPECT_EQ(scalar("SELECT SERIENNR FROM Rehamittel WHERE REHANR = 4701"), "SN-2025' WHERE 1=1 --");

    reply = call("/update_series_nr", R"({"rm_nr":4701})");
    EXPECT_EQ(reply.status, 400);
    EXPECT_TRUE(reply.body.starts_with(failure_start("missing field `series_nr`"))) << reply.body;
}

}  // namespace
}  // namespace tessaro::test
