// POST /execute_query on the sandbox database over real sockets.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support.hpp"

namespace tessaro::test {
namespace {

std::string data(std::string_view json) {
    return R"({"success":true,"message":null,"data":)" + std::string(json) + "}";
}

class ExecuteQuery : public ::testing::Test {
protected:
    void SetUp() override {
        if (!service) service = new Service();
    }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }
    static Service* service;
};
Service* ExecuteQuery::service = nullptr;

TEST_F(ExecuteQuery, AnswersOneListOfRowsPerStatement) {
    const struct {
        const char* name;
        std::string body;
        std::string answer;
    } cases[] = {
        {"rows, NULL and windows-1252 text",
         "SELECT FilialeNr, KURZNAME, NAME2 FROM Filiale WHERE FilialeNr IN (3, 4) ORDER BY FilialeNr",
         data(R"([[["3","SÜD","Filiale Süd"],["4","MOBIL",null]]])")},
        {"value text", "SELECT '.25', '-.5', '.', '', NULL",
         data((R"([[["0.25","-.5",".",")" + driver_text("", " ") + R"(",null]]])").c_str())},
        {"one entry per statement, an UPDATE and an empty SELECT as empty lists",
         "SELECT 1;\nUPDATE Filiale SET KURZNAME = KURZNAME WHERE FilialeNr = 99;\nSELECT 2 WHERE 1 = 0;;SELECT 3",
         data("[[[\"1\"]],[],[],[[\"3\"]]]")},
        {"empty body", "", data("[]")},
        {"only semicolons", ";;;", data("[]")},
        {"quotes are not looked at", "SELECT 'a;b'", R"({"success":false,"message":"State: *)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = post(*service, "/execute_query", c.body);
        if (c.answer.ends_with('*')) {
            EXPECT_EQ(reply.status, 500);
            EXPECT_TRUE(reply.body.starts_with(c.answer.substr(0, c.answer.size() - 1))) << reply.body;
        } else {
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, c.answer);
        }
    }
}

TEST_F(ExecuteQuery, FirstFailureAnswers500AndEarlierEffectsStay) {
    const std::string first = "UPDATE Filiale SET NAME2 = 'geändert' WHERE FilialeNr = 1";
    const std::string second = " SELECT nowhere FROM Filiale";
    const std::string third = " UPDATE Filiale SET NAME2 = 'auch' WHERE FilialeNr = 2";
    auto reply = post(*service, "/execute_query", first + ";" + second + ";" + third);
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":false,"message":"State: )")) << reply.body;
    EXPECT_NE(reply.body.find("nowhere"), std::string::npos) << reply.body;
    EXPECT_TRUE(reply.body.ends_with(R"(","data":null})")) << reply.body;
    EXPECT_EQ(scalar(service->database(), "SELECT NAME2 FROM Filiale WHERE FilialeNr = 1"), "geändert");
    EXPECT_EQ(scalar(service->database(), "SELECT NAME2 FROM Filiale WHERE FilialeNr = 2"), "Filiale Nord");

    ASSERT_TRUE(service->wait_for_log("response failed status=500 method=POST uri=/execute_query"));
    auto log = service->log();
    const std::string prefix = "INFO tessaro::handler::execute_query: Executing SQL: ";
    EXPECT_NE(log.find(prefix + first + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find(prefix + second + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(prefix + third), std::string::npos) << log;
}

TEST_F(ExecuteQuery, NeedsTheToken) {
    auto reply = request(Call{
        "POST", service->url("/execute_query"), "UPDATE Filiale SET NAME2 = 'ohne' WHERE FilialeNr = 3", {}, "wrong"});
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.body, R"({"success":false,"message":"Kein gültiger API-Key","data":null})");
    EXPECT_EQ(scalar(service->database(), "SELECT NAME2 FROM Filiale WHERE FilialeNr = 3"), "Filiale Süd");
}

}  // namespace
}  // namespace tessaro::test
