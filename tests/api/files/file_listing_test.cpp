// /files/customer, /files/process, /files/order and /files/rm on the sample documents.
#include <algorithm>
#include <string>
#include <vector>

#include "document_fixture.hpp"

namespace tessaro::test {
namespace {

using FileListing = SandboxRoutes;

std::vector<unsigned long> document_numbers(const std::string& body) {
    std::vector<unsigned long> numbers;
    for (auto at = body.find(R"("base_data_file_nr":")"); at != std::string::npos;
         at = body.find(R"("base_data_file_nr":")", at + 1))
        numbers.push_back(std::stoul(body.substr(at + 21)));
    return numbers;
}

TEST_F(FileListing, AnswersWholeRecordsAsTexts) {
    auto reply = call("/files/customer", "10002");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body(R"([{"base_data_file_nr":"12007","identifier":"KUN","int_nr":"10002",)"
                                       R"("employee_nr":"2","filename":"Befund","date":"2024-02-05 10:45:00",)"
                                       R"("desc":"Befund ohne Endung","save_filename":"12007.Befund"}])"));
    // A process document carries the customer of its process.
    reply = call("/files/process", "10007");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              success_body(R"([{"base_data_file_nr":"12004","identifier":"VOR","int_nr":"20005",)"
                           R"("employee_nr":"3","filename":"Reparaturbericht.pdf","date":"2024-05-15 10:00:00",)"
                           R"("desc":"Bericht der Werkstatt","save_filename":"12004.pdf","customer_nr":"10007"}])"));
}

TEST_F(FileListing, ListsTheDocumentsOfOneOwner) {
    struct Case {
        const char* path;
        std::string body;
        std::vector<unsigned long> documents;
    };
    const std::vector<Case> cases = {
        // Only the customer's own documents, not those of its processes and orders.
        {"/files/customer", "10001", {12001, 12002}},
        {"/files/customer", "+10001", {12001, 12002}},
        {"/files/customer", "10003", {}},
        {"/files/process", "10001", {12003, 12008}},
        {"/files/process", "10002", {}},
        {"/files/order", "10001", {12005, 12009}},
        {"/files/order", "10007", {}},
        {"/files/rm", "4701", {12006, 12010}},
        {"/files/rm", "10001", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        auto reply = call(c.path, c.body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":[)")) << reply.body;
        auto numbers = document_numbers(reply.body);
        std::ranges::sort(numbers);  // the statements do not order
        EXPECT_EQ(numbers, c.documents);
    }
    // Each process document carries the customer of its process.
    const std::string body = call("/files/process", "10001").body;
    std::size_t customers = 0;
    for (auto at = body.find(R"("customer_nr":"10001"})"); at != std::string::npos;
         at = body.find(R"("customer_nr":"10001"})", at + 1))
        ++customers;
    EXPECT_EQ(customers, 2u) << body;
}

TEST_F(FileListing, RefusesABodyThatIsNoNumber) {
    for (const char* path : {"/files/customer", "/files/process", "/files/order", "/files/rm"}) {
        SCOPED_TRACE(path);
        check(path, {
                        {"letters", "abc", 400, failure_body("Ungültige Kundennummer abc")},
                        {"empty", "", 400, failure_body("Ungültige Kundennummer ")},
                        {"negative", "-5", 400, failure_body("Ungültige Kundennummer -5")},
                        {"too large", "4294967296", 400, failure_body("Ungültige Kundennummer 4294967296")},
                        {"blank", "10001 ", 400, failure_body("Ungültige Kundennummer 10001 ")},
                    });
    }
}

}  // namespace
}  // namespace tessaro::test
