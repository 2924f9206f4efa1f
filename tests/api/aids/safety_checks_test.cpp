// /get_stk, /insert_stk and /insert_stk_history: an aid's check plan and its numbered history.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "../sandbox_routes.hpp"
#include "../write_guarantees.hpp"

namespace tessaro::test {
namespace {

using GetStk = SandboxRoutes;

TEST_F(GetStk, ListsThePlanOfAnAid) {
    check("/get_stk",
          {
              {"two entries", R"({"reha_nr":4701})", 200,
               success_body(R"([{"reha_nr":4701,"stk_art_nr":1,"stk_execute":1,"stk_days":365,)"
                            R"("proposal_at":"2025-03-01 00:00:00"},{"reha_nr":4701,"stk_art_nr":2,"stk_execute":1,)"
                            R"("stk_days":730,"proposal_at":"2026-03-01 00:00:00"}])")},
              {"no interval", R"({"reha_nr":4704})", 200,
               success_body(R"([{"reha_nr":4704,"stk_art_nr":1,"stk_execute":1,"stk_days":null,)"
                            R"("proposal_at":"2024-11-15 00:00:00"}])")},
              {"check kind NULL is 0", R"({"reha_nr":4709})", 200,
               success_body(R"([{"reha_nr":4709,"stk_art_nr":0,"stk_execute":null,"stk_days":180,)"
                            R"("proposal_at":null}])")},
              {"no entries", R"({"reha_nr":4702})", 200, success_body("[]")},
              {"aid missing", "{}", 400, failure_body("missing field `reha_nr` at line 1 column 2")},
          });
}

using InsertStk = FreshSandbox;

TEST_F(InsertStk, WritesOnePlanEntry) {
    auto reply = call("/insert_stk", R"({"reha_nr":4702,"stk_type_nr":3})");
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(query_rows(service.database(), "SELECT * FROM RehaSTK WHERE RehaNr = 4702"),
              (std::vector<std::vector<std::string>>{{"4702", "3", "<null>", "<null>", "<null>"}}));

    reply = call("/insert_stk",
                 R"({"reha_nr":4703,"stk_type_nr":1,"stk_execute":0,"stk_days":90,"proposal_at":"2025-01-31"})");
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(query_rows(service.database(), "SELECT * FROM RehaSTK WHERE RehaNr = 4703"),
              (std::vector<std::vector<std::string>>{{"4703", "1", "0", "90", "2025-01-31"}}));

    // Nothing is looked up first: the same entry again fails in the database (unique in the sandbox).
    reply = call("/insert_stk", R"({"reha_nr":4703,"stk_type_nr":1})");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RehaSTK WHERE RehaNr = 4703"), "1");
}

using InsertStkHistory = FreshSandbox;

TEST_F(InsertStkHistory, NumbersPerAid) {
    // Aid 4701 has entries 1 to 4, aid 4702 none.
    auto reply = call("/insert_stk_history", R"({"reha_nr":4701,"stk_type_nr":2,"employee_nr":3,)"
                                             R"("proposal_at":"2025-03-01","execution_at":"2025-03-02 10:00:00"})");
    EXPECT_EQ(reply.body, success_body("true"));
    reply = call("/insert_stk_history", R"({"reha_nr":4702,"stk_type_nr":1})");
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(
        query_rows(service.database(),
                   "SELECT * FROM RehaSTKHistorie WHERE RehaNr IN (4701, 4702) AND LfdNr "
                   "IN (1, 5) ORDER BY RehaNr, LfdNr"),
        (std::vector<std::vector<std::string>>{{"4701", "1", "1", "3", "2022-03-01 00:00:00", "2022-03-03 10:00:00"},
                                               {"4701", "2", "5", "3", "2025-03-01", "2025-03-02 10:00:00"},
                                               {"4702", "1", "1", "<null>", "<null>", "<null>"}}));
}

TEST_F(InsertStkHistory, ParallelRequestsDrawDistinctNumbers) {
    const auto outcome =
        check_writers_case({"insert_stk_history",
                            "",
                            [](int, int) {
                                return WriterRequest{"/insert_stk_history", R"({"reha_nr":4702,"stk_type_nr":1})"};
                            },
                            {"SELECT LfdNr FROM RehaSTKHistorie WHERE RehaNr = 4702 ORDER BY LfdNr"}},
                           {.services = 1, .clients_per_service = 5, .rounds = 1}, &service);
    EXPECT_EQ(outcome.state.at(0), (Rows{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));
}

}  // namespace
}  // namespace tessaro::test
