// /update_order_status on order 30001 (no protocol) and order 30006 (marks 2 and 3, latest
// setting 2 -> 3 with transaction number 7).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../sandbox_routes.hpp"
#include "../write_guarantees.hpp"

namespace tessaro::test {
namespace {

using UpdateOrderStatus = FreshSandbox;
using Rows = std::vector<std::vector<std::string>>;

// The date, employee and text are fixed because setting() and removal() expect the same values in
// the protocol row. The extra members are pasted in as raw JSON behind the text, so they must
// begin with a comma; an empty string leaves out both status members.
std::string request(unsigned order, const std::string& members) {
    return R"({"order_nr":)" + std::to_string(order) +
           R"(,"date":"2024-10-01 09:00:00","employee_nr":3,"text":"Ware geprüft")" + members + "}";
}

// The order's marks, its protocol (in the order written) and its current status.
struct OrderState {
    // Values are kept as text, with SQL NULL as "<null>". A mark is {status, transaction number},
    // a protocol row is {from, to, date, employee, text, action flag, transaction number}, and the
    // order is one row {status, transaction number}.
    Rows marks, protocol, order;
    bool operator==(const OrderState&) const = default;
};

// Reads the three tables afresh on each call, so a test takes one state before the request and one
// after it and compares them. The marks are sorted by status, which makes their storage order
// irrelevant; the protocol is sorted by rowid, so that back() is the row written last.
OrderState state_of(const Service& service, unsigned order) {
    const std::string nr = std::to_string(order);
    return {query_rows(service.database(),
                       "SELECT AuftragStatusNr, AuftragStatProtTransNr FROM AuftragStatusZuordnung "
                       "WHERE AuftragNr = " +
                           nr + " ORDER BY AuftragStatusNr"),
            query_rows(service.database(),
                       "SELECT AuftragStatusNr_von, AuftragStatusNr_nach, datum, mitarbeiternr, bemerkung, aktionkz, "
                       "AuftragStatProtTransNr FROM AuftragStatusProtokoll WHERE AuftragNr = " +
                           nr + " ORDER BY rowid"),
            query_rows(service.database(),
                       "SELECT AuftragStatusNr, AuftragStatProtTransNr FROM auftrag WHERE AuftragNr = " + nr)};
}

// The protocol row expected for a set status: action flag 0 and a transaction number of its own.
const std::vector<std::string> setting(std::string from, std::string to, std::string trans_nr) {
    return {std::move(from), std::move(to), "2024-10-01 09:00:00", "3", "Ware geprüft", "0", std::move(trans_nr)};
}
// The protocol row expected for a removed mark: "from" is the status of the latest setting, "to"
// the mark to remove. The action flag is 1 and the transaction number 0, so a removal uses up no
// number.
const std::vector<std::string> removal(std::string from, std::string to) {
    return {std::move(from), std::move(to), "2024-10-01 09:00:00", "3", "Ware geprüft", "1", "0"};
}

TEST_F(UpdateOrderStatus, FirstSettingComesFromNoStatusWithTransactionOne) {
    auto reply = call("/update_order_status", request(30001, R"(,"set_order_status_nr":2)"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("true"));
    // One setting shows in three places with the same transaction number: the mark, the protocol
    // row and the order itself.
    const auto after = state_of(service, 30001);
    EXPECT_EQ(after.marks, (Rows{{"2", "1"}}));
    EXPECT_EQ(after.protocol, (Rows{setting("<null>", "2", "1")}));
    EXPECT_EQ(after.order, (Rows{{"2", "1"}}));
}

TEST_F(UpdateOrderStatus, SettingFollowsTheLatestSetting) {
    // The latest setting took the order from 2 to 3 as transaction 7: the next comes from 3 and is 8.
    auto before = state_of(service, 30006);
    // A null delete member counts like a missing one, so no removal row may appear.
    auto reply =
        call("/update_order_status", request(30006, R"(,"set_order_status_nr":4,"delete_order_status_nr":null)"));
    EXPECT_EQ(reply.body, success_body("true"));
    const auto after = state_of(service, 30006);
    EXPECT_EQ(after.marks, (Rows{{"2", "6"}, {"3", "7"}, {"4", "8"}}));
    // Appending the new row to the earlier protocol also checks that the old rows stayed as they
    // were.
    before.protocol.push_back(setting("3", "4", "8"));
    EXPECT_EQ(after.protocol, before.protocol);
    EXPECT_EQ(after.order, (Rows{{"4", "8"}}));

    // A second setting continues the chain from there.
    reply = call("/update_order_status", request(30006, R"(,"set_order_status_nr":5)"));
    EXPECT_EQ(reply.body, success_body("true"));
    // The route must go by the row it wrote a moment ago: from 4, and 8 + 1 = 9.
    EXPECT_EQ(state_of(service, 30006).protocol.back(), setting("4", "5", "9"));
    EXPECT_EQ(state_of(service, 30006).order, (Rows{{"5", "9"}}));
}

TEST_F(UpdateOrderStatus, LatestSettingWithoutNumberStartsAtOne) {
    // The latest setting leads to status 6 but has NULL as its transaction number. The next one
    // still starts from 6, and the missing number counts as 0, which gives 0 + 1 = 1.
    execute("INSERT INTO AuftragStatusProtokoll VALUES (30002, NULL, 6, '2024-01-01', 1, 'alt', 0, NULL)");
    auto reply = call("/update_order_status", request(30002, R"(,"set_order_status_nr":7)"));
    EXPECT_EQ(reply.body, success_body("true"));
    const auto after = state_of(service, 30002);
    EXPECT_EQ(after.protocol.back(), setting("6", "7", "1"));
    EXPECT_EQ(after.order, (Rows{{"7", "1"}}));
}

TEST_F(UpdateOrderStatus, RemovalWritesItsProtocolRowAndLeavesTheOrder) {
    auto before = state_of(service, 30006);
    auto reply = call("/update_order_status", request(30006, R"(,"delete_order_status_nr":2)"));
    EXPECT_EQ(reply.body, success_body("true"));
    auto after = state_of(service, 30006);
    // Mark 2 is gone, and 3 keeps its number 7.
    EXPECT_EQ(after.marks, (Rows{{"3", "7"}}));
    before.protocol.push_back(removal("3", "2"));
    EXPECT_EQ(after.protocol, before.protocol);
    // Removing a mark must not touch the status stored with the order, which stays at that of the
    // latest setting.
    EXPECT_EQ(after.order, before.order);

    // A mark the order does not carry: still one removal row.
    reply = call("/update_order_status", request(30006, R"(,"delete_order_status_nr":9)"));
    EXPECT_EQ(reply.body, success_body("true"));
    after = state_of(service, 30006);
    EXPECT_EQ(after.marks, (Rows{{"3", "7"}}));
    // "From" is still 3 although the row before this one is the removal 3 -> 2: removals are
    // passed over when the latest setting is looked up.
    EXPECT_EQ(after.protocol.back(), removal("3", "9"));
    // The earlier protocol already includes the first removal, so the one row more is the second.
    EXPECT_EQ(after.protocol.size(), before.protocol.size() + 1);
}

// Both members name status 3, which makes the order of the two steps visible. Setting first would
// let the removal take the new mark away and leave just mark 2; removing first drops {3, 7} and
// then adds {3, 8}.
TEST_F(UpdateOrderStatus, RemovesFirstThenSets) {
    auto before = state_of(service, 30006);
    auto reply = call("/update_order_status", request(30006, R"(,"set_order_status_nr":3,"delete_order_status_nr":3)"));
    EXPECT_EQ(reply.body, success_body("true"));
    const auto after = state_of(service, 30006);
    EXPECT_EQ(after.marks, (Rows{{"2", "6"}, {"3", "8"}}));
    before.protocol.push_back(removal("3", "3"));
    // The number is 8, not 1: the removal row just written carries 0, but the count goes on from
    // the latest setting, 7.
    before.protocol.push_back(setting("3", "3", "8"));
    EXPECT_EQ(after.protocol, before.protocol);
    EXPECT_EQ(after.order, (Rows{{"3", "8"}}));
}

TEST_F(UpdateOrderStatus, NeitherMemberRunsNoStatement) {
    // Without the protocol table any statement would fail.
    execute("ALTER TABLE AuftragStatusProtokoll RENAME TO Protokoll_weg");
    // Members left out and members given as null must both be answered with success without
    // reaching the renamed table.
    for (const char* members : {"", R"(,"set_order_status_nr":null,"delete_order_status_nr":null)"}) {
        auto reply = call("/update_order_status", request(30006, members));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, success_body("true"));
    }
}

// NOLINTBEGIN(bugprone-suspicious-missing-comma): long queries are split over lines
TEST_F(UpdateOrderStatus, ParallelSettingsGetDistinctNumbers) {
    // In any order: transaction numbers 1 to 5, each setting from the status of the one before
    // it, the order showing the last.
    const auto outcome = check_writers_case(
        {"update_order_status",
         "",
         [](int client, int) {
             // Each client sets a status of its own on the same order, so that the chain from one
             // setting to the next can be followed in the protocol.
             return WriterRequest{"/update_order_status",
                                  request(30001, R"(,"set_order_status_nr":)" + std::to_string(client + 1))};
         },
         {"SELECT group_concat(n) FROM (SELECT AuftragStatProtTransNr n FROM AuftragStatusProtokoll WHERE AuftragNr "
          "= 30001 ORDER BY n)",
          "SELECT group_concat(n) FROM (SELECT AuftragStatProtTransNr n FROM AuftragStatusZuordnung WHERE AuftragNr "
          "= 30001 ORDER BY n)",
          "SELECT count(*) FROM AuftragStatusProtokoll p JOIN AuftragStatusProtokoll q ON q.AuftragNr = p.AuftragNr "
          "AND q.AuftragStatProtTransNr = p.AuftragStatProtTransNr + 1 WHERE p.AuftragNr = 30001 AND "
          "q.AuftragStatusNr_von = p.AuftragStatusNr_nach",
          "SELECT AuftragStatProtTransNr FROM auftrag WHERE AuftragNr = 30001",
          "SELECT a.AuftragStatusNr = p.AuftragStatusNr_nach FROM auftrag a JOIN AuftragStatusProtokoll p ON "
          "p.AuftragNr = a.AuftragNr AND p.AuftragStatProtTransNr = 5 WHERE a.AuftragNr = 30001"}},
        {.services = 1, .clients_per_service = 5, .rounds = 1}, &service);
    // One result per query, in their order. Two writers that read the same latest setting would
    // repeat a number in the first two lists. Five settings in one chain have four links where
    // "from" equals the "to" of the number before, and the order must carry number 5 with the
    // status of that setting.
    EXPECT_EQ(outcome.state, (std::vector<Rows>{{{"1,2,3,4,5"}}, {{"1,2,3,4,5"}}, {{"4"}}, {{"5"}}, {{"1"}}}));
}
// NOLINTEND(bugprone-suspicious-missing-comma)

TEST_F(UpdateOrderStatus, RejectsBodiesThatAreNotTheRecord) {
    // The expected texts break off inside the message, before the column or the rest of the
    // wording, so just the beginning of the reply is fixed.
    check_cases(service, "/update_order_status",
                {{"missing order", R"({"date":"x","employee_nr":1,"text":"t"})", 400,
                  R"({"success":false,"message":"missing field `order_nr` at line 1 column )", true},
                 {"status as text", request(30006, R"(,"set_order_status_nr":"4")"), 400,
                  R"({"success":false,"message":"invalid type: string \"4\", expected u32)", true}});
}

}  // namespace
}  // namespace tessaro::test
