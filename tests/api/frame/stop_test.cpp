// Stopping: the signals that end the process end it cleanly, and a request already received is
// answered before its connection closes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../h2_client.hpp"
#include "../in_process_server.hpp"
#include "child_service.hpp"

namespace tessaro::test {
namespace {

TEST(Stop, SignalsEndTheProcessCleanlyWithTheLogFlushed) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        ChildService service;
        ASSERT_EQ(request(Call{"GET", service.url("/version"), std::nullopt, {}, "test-token"}).status, 200);
        service.signal(number);
        EXPECT_EQ(service.exit_status(std::chrono::seconds(20)), 0);
        EXPECT_NE(service.log().find("INFO tessaro: Signal " + std::to_string(number) + " received, shutting down"),
                  std::string::npos)
            << service.log();
    }
}

std::string receive_all(int s) {
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, n);
    return received;
}

// The request has reached the server's socket when send() returns (loopback), but the server
// may not have read it yet when it is told to stop.
TEST(Stop, RequestAlreadySentIsAnsweredBeforeTheConnectionCloses) {
    const std::string version = "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\n\r\n";
    InProcessServer server;
    int fresh = connect_loopback(server.port());
    int kept = connect_loopback(server.port());
    ASSERT_EQ(::send(kept, version.data(), version.size(), MSG_NOSIGNAL), static_cast<ssize_t>(version.size()));
    char first[4096];
    ASSERT_GT(::recv(kept, first, sizeof first, 0), 0);  // answered; the connection is kept alive
    for (int s : {fresh, kept})
        ASSERT_EQ(::send(s, version.data(), version.size(), MSG_NOSIGNAL), static_cast<ssize_t>(version.size()));
    server.server().stop(std::chrono::seconds(5));
    for (int s : {fresh, kept}) {
        auto answer = receive_all(s);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
        ::close(s);
    }
}

TEST(Stop, IdleConnectionsCloseAtOnce) {
    InProcessServer server;
    int idle = connect_loopback(server.port());
    server.server().stop(std::chrono::seconds(5));
    EXPECT_EQ(receive_all(idle), "");
    EXPECT_EQ(server.server().connections(), 0u);
    ::close(idle);
}

}  // namespace
}  // namespace tessaro::test
