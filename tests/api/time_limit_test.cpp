// The request time limit, with a server built in-process and a short limit.
#include <gtest/gtest.h>

#include "in_process_server.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {

class TimeLimit : public ::testing::Test {
protected:
    InProcessServer server_{http::Limits{.request_time = std::chrono::milliseconds(300)}};
};

TEST_F(TimeLimit, SlowBodyIsCutOffWith408AndAnEmptyBody) {
    auto answer = exchange(
        server_.port(), "POST /login HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << answer;
    EXPECT_NE(answer.find("Content-Length: 0\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << "no body";
}

TEST_F(TimeLimit, CompleteRequestsWithinTheLimitAreAnswered) {
    auto answer = exchange(server_.port(),
                           "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(answer.ends_with(R"({"success":true,"message":null,"data":"1.14.0"})")) << answer;
}

}  // namespace
}  // namespace tessaro::test
