// Shared pieces of the route tests on the sandbox database: one service per suite (the read
// routes change nothing) and the envelope texts answers are compared with.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support.hpp"

namespace tessaro::test {

// The data answer around a payload written as JSON text.
inline std::string success_body(std::string_view data) {
    return R"({"success":true,"message":null,"data":)" + std::string(data) + "}";
}

// The failure answer with a message (no characters that need escaping).
inline std::string failure_body(std::string_view message) {
    return R"({"success":false,"message":")" + std::string(message) + R"(","data":null})";
}

// Every number that follows `"member":` in a JSON text, in order.
inline std::vector<unsigned long> numbers_of(const std::string& member, const std::string& text) {
    std::vector<unsigned long> numbers;
    const std::regex pattern("\"" + member + "\":([0-9]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoul((*it)[1].str()));
    return numbers;
}

// One case of a route: the request body and the answer expected.
struct RouteCase {
    const char* name;
    std::string body;
    long status;
    std::string expected;  // the whole answer body, or its start when `prefix`
    bool prefix = false;
};

// Posts each case to `path` and compares status and body; the case name shows in failures.
inline void check_cases(const Service& service, std::string_view path, const std::vector<RouteCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = post(service, path, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (c.prefix)
            EXPECT_TRUE(reply.body.starts_with(c.expected)) << reply.body;
        else
            EXPECT_EQ(reply.body, c.expected);
    }
}

// One service on a fresh sandbox database for each test: for routes that write.
class FreshSandbox : public ::testing::Test {
protected:
    Reply call(std::string_view path, std::string body) const { return post(service, path, std::move(body)); }
    // The first column of the first row of `query` in this test's database ("<null>", "<none>").
    std::string scalar(const std::string& query) const { return test::scalar(service.database(), query); }
    // Runs SQL on this test's database past the service (a later statement that fails is a row
    // of later_statement_fails_test.cpp).
    void execute(const std::string& sql) const { test::execute_sql(service.database(), sql); }
    Service service;
};

// One service on a fresh sandbox database with the sample data, shared by the tests of a suite.
class SandboxRoutes : public ::testing::Test {
protected:
    // Started by the first test rather than in SetUpTestSuite: a service that cannot start then
    // fails that test instead of skipping the suite (which ctest would count as passed).
    void SetUp() override {
        if (!service) service = std::make_unique<Service>();
    }
    static void TearDownTestSuite() { service.reset(); }
    static Reply call(std::string_view path, std::string body) { return post(*service, path, std::move(body)); }
    static void check(std::string_view path, const std::vector<RouteCase>& cases) {
        check_cases(*service, path, cases);
    }
    static inline std::unique_ptr<Service> service;
};

}  // namespace tessaro::test
