// Field names and the tokens HTTP compares without regard to case (Expect: 100-continue, the
// Connection options close and keep-alive) are taken in any case; over HTTP/2, where field names
// are lower case by rule, the Expect value in any case.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "h2_client.hpp"
#include "in_process_server.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {

int count_of(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

void send_all(int socket, std::string_view text) {
    while (!text.empty()) {
        const auto sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
        ASSERT_GT(sent, 0);
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// What arrives until `end` has come, the server closes, or the receive time-out (10 s) passes.
std::string receive_until(int socket, std::string_view end) {
    std::string received;
    char buffer[4096];
    while (received.find(end) == std::string::npos) {
        const auto got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

TEST(HttpTokens, ExpectContinueInAnyCaseGetsA100BeforeTheBody) {
    InProcessServer server;
    const struct {
        const char* field;
        bool continues;
    } cases[] = {
        {"Expect: 100-continue", true}, {"EXPECT: 100-Continue", true},    {"expect: 100-CONTINUE", true},
        {"eXpEcT: 100-cOnTiNuE", true}, {"X-Expect: 100-continue", false},  // another field: no 100
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string head = "POST /login HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nContent-Length: 2\r\n" +
                                 std::string(c.field) + "\r\nConnection: close\r\n\r\n";
        const int socket = connect_loopback(server.port());
        ASSERT_GE(socket, 0);
        if (c.continues) {
            send_all(socket, head);
            EXPECT_EQ(receive_until(socket, "\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n") << "before the body";
            send_all(socket, "{}");
        } else {
            send_all(socket, head + "{}");
        }
        // The body was read: the login record it holds is incomplete.
        const auto received = receive_until(socket, "\"data\":null}");
        ::close(socket);
        EXPECT_TRUE(received.starts_with("HTTP/1.1 400 Bad Request\r\n")) << received;
        EXPECT_TRUE(received.ends_with("\"data\":null}")) << received;
    }
}

// Two requests on one connection, the first with the field of the case: the second is answered
// only when the first kept the connection.
TEST(HttpTokens, ConnectionOptionsInAnyCaseCloseOrKeepTheConnection) {
    InProcessServer server;
    const std::string second =
        "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nConnection: close\r\n\r\n";
    const struct {
        const char* version;
        const char* field;  // empty: none
        int answers;
    } cases[] = {
        {"HTTP/1.1", "Connection: close", 1},
        {"HTTP/1.1", "connection: CLOSE", 1},
        {"HTTP/1.1", "CONNECTION: Close", 1},
        {"HTTP/1.1", "Connection: keep-alive, cLoSe", 1},
        {"HTTP/1.1", "", 2},
        {"HTTP/1.1", "Connection: KEEP-ALIVE", 2},
        {"HTTP/1.0", "", 1},
        {"HTTP/1.0", "Connection: keep-alive", 2},
        {"HTTP/1.0", "CONNECTION: Keep-Alive", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.field);
        std::string first = "GET /version " + std::string(c.version) + "\r\nHost: x\r\nAuthorization: Bearer t\r\n";
        if (*c.field) first += std::string(c.field) + "\r\n";
        const auto answers = exchange(server.port(), first + "\r\n" + second);
        EXPECT_EQ(count_of(answers, "HTTP/1.1 200 OK\r\n"), c.answers) << answers;
        EXPECT_EQ(count_of(answers, "\r\nConnection: close\r\n"), 1) << "the last answer says so";
    }
}

// Over HTTP/2 an upper-case field name makes the request malformed (a stream error, tested with
// the stream errors); the value of Expect is taken in any case.
TEST(HttpTokens, Http2ExpectContinueInAnyCaseGetsA100BeforeTheBody) {
    InProcessServer server;
    RawH2 client(server.port(), false);
    std::int32_t stream = 1;
    for (const char* value : {"100-continue", "100-Continue", "100-CONTINUE"}) {
        SCOPED_TRACE(value);
        client.request(stream, NGHTTP2_FLAG_NONE, "POST", "/login",
                       {{"authorization", "Bearer t"}, {"content-length", "2"}, {"expect", value}});
        ASSERT_TRUE(
            client.wait_for([&](const RawH2::Frame& f) { return f.type == NGHTTP2_HEADERS && f.stream == stream; }));
        EXPECT_EQ(client.statuses(stream), std::vector<int>{100}) << "before the body";
        client.frame(NGHTTP2_DATA, NGHTTP2_FLAG_END_STREAM, stream, "{}");
        ASSERT_TRUE(client.wait_for_end(stream));
        EXPECT_EQ(client.statuses(stream), (std::vector<int>{100, 400})) << "the body read: no login record";
        stream += 2;
    }
}

}  // namespace
}  // namespace tessaro::test
