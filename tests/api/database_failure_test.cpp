// The database routes when the database cannot be reached, and the answers they give without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sandbox_routes.hpp"

namespace tessaro::test {
namespace {

int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(DatabaseFailure, AnswersStateTextAndLogsEachFailedResponseOnce) {
    Service service;
    // The configuration is read afresh for every statement: the database file is gone from now on.
    std::filesystem::remove(service.database());

    struct Case {
        const char* path;
        std::string body;
        long status;
        std::string expected;  // the whole body, or for 500 the start of the message
    };
    const std::string state = R"({"success":false,"message":"State: 08001, )";
    const std::vector<Case> cases = {
        {"/login", R"({"username":"mmueller","password":"Sommer2024","branch":1})", 500, state},
        {"/get_user", "1", 500, state},
        {"/get_rehamittel",
         R"({"number":"4701","search_reha_nr":true,"search_register_number":true,)"
         R"("search_inventory_number":true})",
         500, state},
        {"/get_process", "20001", 500, state},
        {"/get_processes", "{}", 500, state},
        // Answers that need no statement come as before.
        {"/get_user", "abc", 200, failure_body("Benutzer nicht gefunden")},
        {"/get_rehamittel",
         R"({"number":"4701","search_reha_nr":false,"search_register_number":false,)"
         R"("search_inventory_number":false})",
         400, failure_body("Es muss mindestens einen Suchparameter geben")},
        {"/get_process", "-1", 400, failure_body("Ungültige Vorgangsnummer")},
    };
    int failed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (" " + c.body));
        auto reply = post(service, c.path, c.body);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 500) {
            ++failed;
            EXPECT_TRUE(reply.body.starts_with(c.expected)) << reply.body;
            EXPECT_TRUE(reply.body.ends_with(R"(","data":null})")) << reply.body;
        } else {
            EXPECT_EQ(reply.body, c.expected);
        }
    }
    service.terminate();  // the log is complete once the service has ended
    const std::string log = service.log();
    EXPECT_EQ(count_of(log, "ERROR tessaro: response failed"), failed) << log;
    EXPECT_EQ(count_of(log, "response failed"), failed) << log;
}

}  // namespace
}  // namespace tessaro::test
