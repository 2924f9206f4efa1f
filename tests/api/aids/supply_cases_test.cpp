// /insert_fall and /insert_fallposition: numbering under the table lock, the columns written, and
// failures that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../write_guarantees.hpp"
#include "aid_tables.hpp"

namespace tessaro::test {
namespace {

using SupplyCases = FreshSandbox;

const std::string fall_body = R"({"customer_number":10003,"reha_nr":4702,"kt_nr":1,"start":"2024-10-01 00:00:00",)"
                              R"("end":"2025-09-30 00:00:00","kt_type":2})";

constexpr const char* fall_columns =
    "SELECT FallVNr, KundenNr, RehaNr, KTNr, Beginn, FallVArtNr, Ende, storno, kttyp, Fallversorgung "
    "FROM Fallversorgung WHERE FallVNr = ";

TEST_F(SupplyCases, InsertFallTakesTheNumberAfterTheHighestCase) {
    auto reply = call("/insert_fall", fall_body);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("1235"));
    EXPECT_EQ(query_rows(service.database(), std::string(fall_columns) + "1235"),
              (Rows{{"1235", "10003", "4702", "1", "2024-10-01 00:00:00", "3", "2025-09-30 00:00:00", "0", "2", "1"}}));
}

TEST_F(SupplyCases, InsertFallIntoAnEmptyTableIsCaseOne) {
    execute("DELETE FROM FallVersorgungsPosition; DELETE FROM Fallversorgung");
    auto reply = call("/insert_fall", fall_body);
    EXPECT_EQ(reply.body, success_body("1"));
    EXPECT_EQ(scalar("SELECT group_concat(FallVNr) FROM Fallversorgung"), "1");
}

TEST_F(SupplyCases, ParallelInsertFallsDrawConsecutiveNumbers) {
    const auto outcome = check_writers_case({"insert_fall",
                                             "",
                                             [](int, int) {
                                                 return WriterRequest{"/insert_fall", fall_body};
                                             },
                                             {"SELECT COUNT(*), MAX(FallVNr) FROM Fallversorgung"}},
                                            {.services = 1, .clients_per_service = 8, .rounds = 1}, &service);
    std::vector<unsigned long> numbers;
    for (const auto& answer : outcome.answers)
        for (auto n : numbers_of("data", answer)) numbers.push_back(n);
    EXPECT_EQ(numbers, (std::vector<unsigned long>{1235, 1236, 1237, 1238, 1239, 1240, 1241, 1242}));
    EXPECT_EQ(outcome.state.at(0), (Rows{{"13", "1242"}}));
}

TEST_F(SupplyCases, InsertFallFailuresWriteNothing) {
    struct Failure {
        const char* name;
        std::string setup;
        std::string body;
        long status;
        std::string message_start;
    };
    const std::vector<Failure> cases = {
        // The next number would pass the number range: read back, it is refused before the insert.
        {"highest case at the top of the number range", "INSERT INTO Fallversorgung (FallVNr) VALUES (4294967295)",
         fall_body, 500, "Ungültige Zahl"},
        {"member missing", "", R"({"customer_number":1,"reha_nr":2,"kt_nr":3,"start":"a","end":"b"})", 400,
         "missing field `kt_type`"},
        {"negative number", "", R"({"customer_number":-1,"reha_nr":2,"kt_nr":3,"start":"a","end":"b","kt_type":1})",
         400, "invalid value: integer `-1`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setup.empty()) execute(c.setup);
        const auto before = aid_tables(service.database());
        auto reply = call("/insert_fall", c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_TRUE(reply.body.starts_with(failure_start(c.message_start))) << reply.body;
        EXPECT_EQ(aid_tables(service.database()), before);
        execute("DELETE FROM Fallversorgung WHERE FallVNr = 4294967295");
    }
}

std::string position_body(unsigned fall_v_nr, unsigned order_nr, const std::string& extra = "") {
    return R"({"fall_v_nr":)" + std::to_string(fall_v_nr) + R"(,"receipt_number":)" + std::to_string(order_nr) +
           R"(,"customer_number":10007,"reha_nr":4703,"kt_nr":2,"employee_number":3)" + extra +
           R"(,"fall_v_type_nr":7,"date":"2024-05-10 00:00:00","kt_type":1,"branch_number":2})";
}

constexpr const char* position_columns =
    "SELECT FallVNr, FallVPosition, BelegNr, BelegArt, BelegPos, KundenNr, RehaNr, KtNr, MitarbeiterNr, "
    "IntArtikelNr, Preis, FallVArtNr, grund_euro, datum, StornoBelegPos, kttyp, PauschalArtNr, FilialeNr, "
    "BelegPosVorabKz FROM FallVersorgungsPosition WHERE FallVNr = ";

TEST_F(SupplyCases, InsertFallpositionTakesOverTheArticlePositions) {
    // Order 30005: positions 1 (net 12.5), 2 (net NULL), 3 (no article: skipped) and 5. Case 1233
    // has no positions yet.
    auto reply = call("/insert_fallposition", position_body(1233, 30005, R"(,"int_article_nr":null,"price":9.5)"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("null"));
    const auto row = [](const char* position, const char* order_position, const char* article, const char* price,
                        const char* case_type) {
        return std::vector<std::string>{
            "1233",  position, "30005",   "AUF", order_position,        "10007", "4703", "2",      "3",
            article, price,    case_type, "1",   "2024-05-10 00:00:00", "0",     "1",    "<null>", "2",
            "0"};
    };
    EXPECT_EQ(
        query_rows(service.database(), std::string(position_columns) + "1233 ORDER BY FallVPosition"),
        (Rows{row("1", "1", "6", "12.5", "7"), row("2", "2", "3", "<null>", "4"), row("3", "5", "1", "149.53", "4")}));
}

TEST_F(SupplyCases, InsertFallpositionNumbersOnFromTheCasesHighestPosition) {
    // Case 1234 has positions 1 to 7; the two article positions of order 30008 and 30009 follow.
    EXPECT_EQ(call("/insert_fallposition", position_body(1234, 30008)).body, success_body("null"));
    EXPECT_EQ(call("/insert_fallposition", position_body(1234, 30009)).body, success_body("null"));
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT FallVPosition, BelegNr, FallVArtNr FROM FallVersorgungsPosition WHERE FallVNr = 1234 "
                         "AND FallVPosition > 7 ORDER BY FallVPosition"),
              (Rows{{"8", "30008", "7"}, {"9", "30009", "7"}}));
}

TEST_F(SupplyCases, InsertFallpositionWithoutArticlePositionsWritesNothing) {
    const auto before = aid_tables(service.database());
    for (unsigned order : {30007u, 39999u}) {  // no positions; no such order
        SCOPED_TRACE(order);
        auto reply = call("/insert_fallposition", position_body(1233, order));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, success_body("null"));
    }
    EXPECT_EQ(aid_tables(service.database()), before);
}

}  // namespace
}  // namespace tessaro::test
