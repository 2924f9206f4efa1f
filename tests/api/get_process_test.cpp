// /get_process and /get_processes on the sample processes 20001 to 20012.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using GetProcess = SandboxRoutes;

TEST_F(GetProcess, AnswersTheWholeRecordInOrder) {
    // No employee: the member is present and null. Classification, control and supply type
    // numbers travel as texts, the four number members as numbers.
    auto reply = call("/get_process", "20003");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              success_body(R"({"process_number":20003,"date":"2024-04-01 08:30:00",)"
                           R"("problem":"Versorgung Rollstuhl zur Miete","agreement":"Genehmigung liegt vor",)"
                           R"("customer_appointment":"2024-04-02 09:00:00","customer_number":10001,)"
                           R"("classification_id":"3","internal_intermediary":"2","additional_text":null,)"
                           R"("customer_appointment_to":"2024-04-02 10:00:00","vo_control_number":"12",)"
                           R"("supply_type_number":"2","employee_number":null,"branch_nr":1})"));

    // No customer, classification, control or supply type number.
    reply = call("/get_process", "20010");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              success_body(R"({"process_number":20010,"date":"2024-09-03 07:45:00","problem":"Inventur Außenlager",)"
                           R"("agreement":null,"customer_appointment":null,"customer_number":null,)"
                           R"("classification_id":null,"internal_intermediary":null,"additional_text":null,)"
                           R"("customer_appointment_to":null,"vo_control_number":null,"supply_type_number":null,)"
                           R"("employee_number":8,"branch_nr":4})"));
}

TEST_F(GetProcess, ReadsTheBodyAsOneNumber) {
    struct Case {
        const char* name;
        std::string body;
        long status;
        std::string expected;  // the whole body, or the start of the data answer
    };
    const std::string invalid = failure_body("Ungültige Vorgangsnummer");
    const std::string missing = failure_body("Kein Vorgang gefunden");
    const std::string found = R"({"success":true,"message":null,"data":{"process_number":)";
    const std::vector<Case> cases = {
        {"number", "20004", 200, found + R"(20004,"date":"2024-02-05 10:00:00")"},
        {"leading plus", "+20001", 200, found + "20001,"},
        {"largest number, no such process", "4294967295", 404, missing},
        {"zero", "0", 404, missing},
        {"one above the largest", "4294967296", 400, invalid},
        {"negative", "-1", 400, invalid},
        {"empty", "", 400, invalid},
        {"JSON string", "\"12\"", 400, invalid},
        {"blank before", " 20001", 400, invalid},
        {"line break after", "20001\n", 400, invalid},
        {"decimal point", "20001.0", 400, invalid},
        {"letters", "abc", 400, invalid},
        {"lone plus", "+", 400, invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/get_process", c.body);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 200)
            EXPECT_TRUE(reply.body.starts_with(c.expected)) << reply.body;
        else
            EXPECT_EQ(reply.body, c.expected);
    }
}

using GetProcesses = SandboxRoutes;

TEST_F(GetProcesses, FiltersByClassificationAndDates) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<unsigned long> processes;  // in the order of the rows
    };
    const std::vector<unsigned long> all = {20001, 20002, 20003, 20004, 20005, 20006,
                                            20007, 20008, 20009, 20010, 20011, 20012};
    const std::vector<Case> cases = {
        {"no filter", "{}", all},
        {"null members are no filter", R"({"classification":null,"date_from":null,"date_to":null})", all},
        {"unknown members are ignored", R"({"customer":10001})", all},
        {"upper bound only", R"({"date_to":"2024-01-31"})", {20001}},
        {"lower bound only", R"({"date_from":"2024-10-01"})", {20011, 20012}},
        {"both bounds", R"({"date_from":"2024-02-01","date_to":"2024-04-30"})", {20002, 20003, 20004}},
        {"bound equal to a date", R"({"date_from":"2024-11-30 15:10:00"})", {20012}},
        {"classification", R"({"classification":7})", {20004, 20009}},
        {"classification and lower bound", R"({"classification":3,"date_from":"2024-05-01"})", {20008}},
        {"no process of that classification", R"({"classification":6})", {}},
        {"dates outside the range", R"({"date_from":"2025-01-01"})", {}},
        {"quote stays inside the value", R"({"date_to":"2024-01-31' OR '1'='1"})", {20001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/get_processes", c.body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":[)")) << reply.body;
        EXPECT_EQ(numbers_of("process_number", reply.body), c.processes);
    }
}

TEST_F(GetProcesses, EmptyResultIsAnEmptyList) {
    auto reply = call("/get_processes", R"({"classification":6})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("[]"));
}

TEST_F(GetProcesses, ConditionsInTheirOrderWithDatesAsParameters) {
    auto reply = call("/get_processes", R"({"date_to":"2024-12-31","date_from":"2024-01-01","classification":3})");
    EXPECT_EQ(numbers_of("process_number", reply.body), (std::vector<unsigned long>{20003, 20008}));
    EXPECT_TRUE(
        service->wait_for_log("FROM Vorgang v WHERE v.KlassifizierungId = 3 AND v.Datum >= ? AND v.Datum <= ?\n"))
        << service->log();
}

TEST_F(GetProcesses, MalformedFilterIsTheReadersText) {
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"classification as a string", R"({"classification":"3"})",
         R"(invalid type: string \"3\", expected u32 at line 1 column 21)"},
        {"negative classification", R"({"classification":-3})",
         "invalid value: integer `-3`, expected u32 at line 1 column 20"},
        {"empty body", "", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/get_processes", c.body);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body, failure_body(c.message));
    }
}

}  // namespace
}  // namespace tessaro::test
