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

// One service on a fresh sandbox database with the sample data, shared by the tests of a suite.
class SandboxRoutes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = std::make_unique<Service>(); }
    static void TearDownTestSuite() { service.reset(); }
    static Reply call(std::string_view path, std::string body) { return post(*service, path, std::move(body)); }
    static inline std::unique_ptr<Service> service;
};

}  // namespace tessaro::test
