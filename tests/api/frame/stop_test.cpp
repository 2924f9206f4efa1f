// Stopping: the signals that end the process end it cleanly, and a request already received is
// answered before its connection closes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "../h2_client.hpp"
#include "../in_process_server.hpp"
#include "child_service.hpp"

namespace tessaro::test {
namespace {

TEST(Stop, SignalsEndTheProcessCleanlyWithTheLogFlushed) {
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        ChildService service;
        ASSERT_EQ(request(Call{"GET", service.url("/version"), std::nullopt, {}, "test-token"}).status, 200);
        service.signal(number);
        EXPECT_EQ(service.exit_status(std::chrono::seconds(20)), 0);
        // The Windows program is stopped by the console's Ctrl+C (what scripts/wine-program makes of both).
        const std::string stopped = windows_program()
                                        ? "INFO tessaro: Ctrl+C received, shutting down"
                                        : "INFO tessaro: Signal " + std::to_string(number) + " received, shutting down";
        EXPECT_NE(service.log().find(stopped), std::string::npos) << service.log();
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

// An idle connection waits a moment for a request its client may be sending already: one that
// comes is answered as the last, one that does not closes.
TEST(Stop, IdleConnectionsAnswerARequestOnItsWayThenClose) {
    const std::string version = "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\n\r\n";
    InProcessServer server;
    int idle = connect_loopback(server.port());
    int late = connect_loopback(server.port());
    ASSERT_EQ(::send(late, version.data(), version.size(), MSG_NOSIGNAL), static_cast<ssize_t>(version.size()));
    char first[4096];
    ASSERT_GT(::recv(late, first, sizeof first, 0), 0);
    auto started = std::chrono::steady_clock::now();
    std::thread stopping([&] { server.server().stop(std::chrono::seconds(5)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::send(late, version.data(), version.size(), MSG_NOSIGNAL), static_cast<ssize_t>(version.size()));
    auto answer = receive_all(late);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
    EXPECT_EQ(receive_all(idle), "");
    stopping.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << "not the whole grace period";
    EXPECT_EQ(server.server().connections(), 0u);
    for (int s : {idle, late}) ::close(s);
}

// What has not come whole by the end of the grace period is closed: a head, a body.
TEST(Stop, PartialRequestsAreClosedAtTheEndOfTheGracePeriod) {
    InProcessServer server;
    int head = connect_loopback(server.port());
    const std::string part = "GET /version HTTP/1.1\r\nHost: x\r\n";
    ::send(head, part.data(), part.size(), MSG_NOSIGNAL);
    int body = connect_loopback(server.port());
    const std::string upload =
        "POST /login HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nContent-Length: 9\r\n\r\n{";
    ::send(body, upload.data(), upload.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto started = std::chrono::steady_clock::now();
    server.server().stop(std::chrono::milliseconds(1500));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    for (int s : {head, body}) {
        EXPECT_EQ(receive_all(s), "");
        ::close(s);
    }
}

// The process under SIGTERM, with requests on their way on many kept-alive connections: each is
// answered.
TEST(Stop, TerminationAnswersRequestsOnTheirWay) {
    ChildService service;
    const std::string version = "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer test-token\r\n\r\n";
    std::vector<int> kept;
    for (int i = 0; i < 200; ++i) {
        int s = connect_loopback(service.port());
        ASSERT_GE(s, 0);
        ASSERT_EQ(::send(s, version.data(), version.size(), MSG_NOSIGNAL), static_cast<ssize_t>(version.size()));
        char first[4096];
        ASSERT_GT(::recv(s, first, sizeof first, 0), 0);
        kept.push_back(s);
    }
    service.signal(SIGTERM);
    for (int s : kept) ::send(s, version.data(), version.size(), MSG_NOSIGNAL);
    int answered = 0;
    for (int s : kept) {
        answered += receive_all(s).starts_with("HTTP/1.1 200 OK\r\n");
        ::close(s);
    }
    EXPECT_EQ(answered, 200);
    EXPECT_EQ(service.exit_status(std::chrono::seconds(20)), 0);
}

}  // namespace
}  // namespace tessaro::test
