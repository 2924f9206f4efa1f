// Time limits, with a server built in-process and short limits: a request being handled (408),
// a request head to arrive, an idle kept-alive or HTTP/2 connection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <tuple>

#include "h2_client.hpp"
#include "in_process_server.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {

using namespace std::chrono_literals;

const std::string version_request = "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\n\r\n";

class TimeLimit : public ::testing::Test {
protected:
    InProcessServer server_{http::Limits{.request_time = 300ms}};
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

// What the connection `s` receives until the server closes it; nothing when it stays open
// for the 10 s receive time-out of connect_loopback.
std::optional<std::string> until_closed(int s) {
    std::string received;
    char buffer[4096];
    for (;;) {
        auto n = ::recv(s, buffer, sizeof buffer, 0);
        if (n == 0) return received;
        if (n < 0) return std::nullopt;
        received.append(buffer, static_cast<std::size_t>(n));
    }
}

// The head and idle limits are short here; the request limit is long, so that only they can
// close a connection.
class IdleClients : public ::testing::Test {
protected:
    InProcessServer server_{http::Limits{.head = 300ms, .idle = 500ms}};
};

TEST_F(IdleClients, ConnectionsWithoutACompleteHeadInTimeAreClosedWithoutAnswer) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"nothing sent", ""},
        {"part of a head", "GET /version HTTP/1.1\r\nHost: x\r\n"},
        {"part of the HTTP/2 preface", "PRI * HTTP/2.0\r\n"},
    };
    for (const auto& [name, sent] : cases) {
        SCOPED_TRACE(name);
        int s = connect_loopback(server_.port());
        ASSERT_GE(s, 0);
        ::send(s, sent.data(), sent.size(), MSG_NOSIGNAL);
        EXPECT_EQ(until_closed(s), "");
        ::close(s);
    }
}

TEST_F(IdleClients, AHeadSentByteByByteIsCutOffByTheHeadLimit) {
    int s = connect_loopback(server_.port());
    ASSERT_GE(s, 0);
    const std::string head = "GET /version HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(200, 'a');
    bool closed = false;
    for (char c : head) {
        if (::send(s, &c, 1, MSG_NOSIGNAL) != 1) {
            closed = true;
            break;
        }
        std::this_thread::sleep_for(20ms);  // 200 bytes: 4 s, far beyond the head limit
    }
    if (!closed) {
        EXPECT_EQ(until_closed(s), "");
    }
    ::close(s);
}

TEST_F(IdleClients, KeptAliveConnectionIsServedThenClosedWhenIdle) {
    int s = connect_loopback(server_.port());
    ASSERT_GE(s, 0);
    ASSERT_EQ(::send(s, version_request.data(), version_request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(version_request.size()));
    auto received = until_closed(s);
    ASSERT_TRUE(received.has_value()) << "closed after the idle limit";
    EXPECT_TRUE(received->starts_with("HTTP/1.1 200 OK\r\n")) << *received;
    EXPECT_EQ(received->find("Connection: close"), std::string::npos) << "kept alive until idle";
    ::close(s);
}

TEST_F(IdleClients, Http2ConnectionWithoutStreamsGoesAwayWhenIdle) {
    H2Client client(server_.port());
    auto version = client.submit("GET", "/version", {{"authorization", "Bearer t"}});
    ASSERT_TRUE(client.run_until([&] { return client.stream(version).closed; }));
    EXPECT_EQ(client.stream(version).status, 200);
    ASSERT_TRUE(client.run_until([&] { return client.connection_closed(); }, 10s));
    EXPECT_TRUE(client.goaway_received());
}

// A body that stops coming is cut off after the body idle limit, long before the request limit:
// 408, and the connection ends.
class StalledBody : public ::testing::Test {
protected:
    InProcessServer server_{http::Limits{.body_idle = 300ms}};
};

TEST_F(StalledBody, Http1BodyWithoutBytesForTheLimitIs408) {
    int s = connect_loopback(server_.port());
    ASSERT_GE(s, 0);
    const std::string head = "POST /login HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nContent-Length: 10\r\n\r\n";
    ::send(s, head.data(), head.size(), MSG_NOSIGNAL);
    // Bytes that keep coming keep the body alive past the idle limit.
    for (char c : std::string("{\"a\"")) {
        std::this_thread::sleep_for(150ms);
        ::send(s, &c, 1, MSG_NOSIGNAL);
    }
    auto received = until_closed(s);
    ASSERT_TRUE(received.has_value()) << "closed after the stall";
    EXPECT_TRUE(received->starts_with("HTTP/1.1 408 Request Timeout\r\n")) << *received;
    ::close(s);
}

TEST_F(StalledBody, Http2StreamWithoutDataForTheLimitIs408) {
    H2Client client(server_.port());
    auto stalled =
        client.submit("POST", "/login", {{"authorization", "Bearer t"}, {"content-length", "10"}}, "0123456789", 4);
    auto other = client.submit("GET", "/version", {{"authorization", "Bearer t"}});
    ASSERT_TRUE(client.run_until([&] { return client.stream(stalled).status != 0; }, 10s));
    EXPECT_EQ(client.stream(stalled).status, 408);
    EXPECT_EQ(client.stream(other).status, 200);
    EXPECT_FALSE(client.connection_closed()) << "the stream alone";
}

// Without the token a body is never read: the answer comes from the head, at once, and the
// connection ends (the body would still be on its way).
TEST(UnreadBody, RequestWithoutTheTokenIsAnsweredFromItsHead) {
    InProcessServer server;
    for (const auto& [name, authorization, answer] :
         {std::tuple{"wrong token", "Authorization: Bearer wrong\r\n", "HTTP/1.1 401 Unauthorized\r\n"},
          std::tuple{"no header", "", "HTTP/1.1 400 Bad Request\r\n"}}) {
        SCOPED_TRACE(name);
        int s = connect_loopback(server.port());
        ASSERT_GE(s, 0);
        std::string head = std::string("POST /files/upload HTTP/1.1\r\nHost: x\r\n") + authorization +
                           "Content-Length: 52428800\r\n\r\n{\"file";
        ::send(s, head.data(), head.size(), MSG_NOSIGNAL);
        auto received = until_closed(s);
        ASSERT_TRUE(received.has_value()) << "answered and closed without the body";
        EXPECT_TRUE(received->starts_with(answer)) << *received;
        EXPECT_NE(received->find("Connection: close\r\n"), std::string::npos) << *received;
        ::close(s);
    }
}

}  // namespace
}  // namespace tessaro::test
