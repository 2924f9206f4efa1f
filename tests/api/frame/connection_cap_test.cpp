// Open connections are capped below the open-file limit: idle clients beyond the cap make room
// (the idle ones are closed), and running out of descriptors never stalls the service.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>
#include <vector>

#include "../h2_client.hpp"
#include "../in_process_server.hpp"
#include "child_service.hpp"

namespace tessaro::test {
namespace {

const std::string version_request =
    "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nConnection: close\r\n\r\n";

TEST(ConnectionCap, CapLeavesRoomForWhatTheProcessHoldsAndRequestsOpen) {
    struct Case {
        std::size_t files, held, reserve;
    };
    for (auto [files, held, reserve] :
         {Case{16, 0, 0}, Case{64, 0, 0}, Case{1024, 0, 0}, Case{1048576, 0, 0}, Case{64, 24, 112}, Case{256, 60, 244},
          Case{1024, 60, 244}, Case{65536, 60, 244}, Case{64, 80, 0}}) {
        SCOPED_TRACE(testing::Message() << files << " files, " << held << " held, " << reserve << " reserved");
        auto cap = http::connection_cap(files, held, reserve);
        std::size_t free = files > held ? files - held : 0;
        EXPECT_GE(cap, std::max<std::size_t>(1, free / 4)) << "a quarter of what is free, at least one";
        if (free / 4 < free - std::min(free, reserve)) {
            EXPECT_LE(cap, free - reserve) << "the reserve stays free";
        }
        if (free > 0) {
            EXPECT_LE(cap + cap / 8 + 1, std::max<std::size_t>(free, 2)) << "room below the limit";
        }
    }
    EXPECT_EQ(http::connection_cap(1024, 60, 244), 720u);
}

TEST(ConnectionCap, IoThreadsFitTheFileLimit) {
    EXPECT_EQ(http::io_threads_for(15, 64), 2u);
    EXPECT_EQ(http::io_threads_for(15, 256), 10u);
    EXPECT_EQ(http::io_threads_for(15, 1024), 15u);
    EXPECT_EQ(http::io_threads_for(2, 1048576), 2u);
    EXPECT_EQ(http::io_threads_for(4, 16), 1u);
}

TEST(ConnectionCap, IdleConnectionsMakeRoomForNewOnes) {
    InProcessServer server(http::Limits{.connections = 8});
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(connect_loopback(server.port()));
    auto answer = exchange(server.port(), version_request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    // Idle connections were closed to make room: all but the cap's worth.
    std::set<int> closed;
    for (int round = 0; round < 100 && closed.size() < idle.size() - 8; ++round) {
        for (int s : idle) {
            char byte;
            if (!closed.contains(s) && ::recv(s, &byte, 1, MSG_DONTWAIT) == 0) closed.insert(s);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(closed.size(), idle.size() - 8);
    EXPECT_LE(server.server().connections(), 8u);
    for (int s : idle) ::close(s);
}

// Whether the server has closed the connection (within a moment).
bool closed_by_server(int s) {
    for (int round = 0; round < 100; ++round) {
        char byte;
        auto n = ::recv(s, &byte, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void send_text(int s, std::string_view text) { ::send(s, text.data(), text.size(), MSG_NOSIGNAL); }

std::string receive_all(int s) {
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, n);
    return received;
}

// At the cap, connections that have not shown the token make room first (a half-sent head, one
// that sent nothing, one whose request had a wrong token), then idle ones of clients with the
// token; a request with the token in progress is never cut.
TEST(ConnectionCap, ClientsWithoutTheTokenMakeRoomFirstAndARequestWithItIsNeverCut) {
    InProcessServer server(http::Limits{.connections = 3});
    auto keep_alive = [&] {  // the token shown, idle between requests
        int s = connect_loopback(server.port());
        send_text(s, "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\n\r\n");
        char buffer[4096];
        EXPECT_GT(::recv(s, buffer, sizeof buffer, 0), 0);
        return s;
    };
    auto still_open = [](int s) {
        char byte;
        return ::recv(s, &byte, 1, MSG_DONTWAIT) == -1 && errno == EAGAIN;
    };
    int busy = connect_loopback(server.port());  // the token shown, the body on its way
    send_text(busy, "POST /login HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nContent-Length: 4\r\n\r\n{");
    int kept = keep_alive();
    int half = connect_loopback(server.port());  // no token yet: half a head
    send_text(half, "GET /version HTTP/1.1\r\nHost: x\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The half-sent head makes room, not the idle client with the token.
    auto answer = exchange(server.port(), version_request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(closed_by_server(half));
    EXPECT_TRUE(still_open(kept));
    // With only clients with the token left, the oldest idle one makes room.
    int later = keep_alive();
    answer = exchange(server.port(), version_request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(closed_by_server(kept));
    EXPECT_TRUE(still_open(later));
    // The request in progress was not cut.
    send_text(busy, "}\r\n\r");
    EXPECT_TRUE(receive_all(busy).starts_with("HTTP/1.1 400 Bad Request\r\n")) << "answered, not cut";
    for (int s : {busy, kept, half, later}) ::close(s);
}

// The same for HTTP/2: a connection without a stream that showed the token makes room first; one
// with the token stays while the other is there to go.
TEST(ConnectionCap, Http2ConnectionsWithoutTheTokenMakeRoomFirst) {
    InProcessServer server(http::Limits{.connections = 2});
    H2Client kept(server.port());
    auto version = kept.submit("GET", "/version", {{"authorization", "Bearer t"}});
    ASSERT_TRUE(kept.run_until([&] { return kept.stream(version).closed; }));
    H2Client unproven(server.port());
    auto refused = unproven.submit("GET", "/version", {{"authorization", "Bearer wrong"}});
    ASSERT_TRUE(unproven.run_until([&] { return unproven.stream(refused).closed; }));
    EXPECT_EQ(unproven.stream(refused).status, 401);
    auto answer = exchange(server.port(), version_request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(unproven.run_until([&] { return unproven.connection_closed(); }));
    kept.ping();
    EXPECT_TRUE(kept.run_until([&] { return kept.pings_answered() == 1; })) << "the client with the token stays";
}

// A client that sent its whole head with the token before it was asked to make room is answered.
TEST(ConnectionCap, AWholeHeadWithTheTokenAlreadyReceivedIsAnswered) {
    InProcessServer server(http::Limits{.connections = 1});
    int first = connect_loopback(server.port());
    send_text(first, "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nConnection: close\r\n\r\n");
    auto answer = exchange(server.port(), version_request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(receive_all(first).starts_with("HTTP/1.1 200 OK\r\n"));
    ::close(first);
}

// The process itself under small open-file limits, with more connections than that of each kind
// that holds a place: idle ones, half-sent heads, and clients with the token between requests.
TEST(ConnectionCap, ServiceAnswersWithMoreClientsThanItsFileLimit) {
    SKIP_FOR_WINDOWS_PROGRAM("Windows has no open-file limit (RLIMIT_NOFILE): the cap is a fixed figure there");
    enum class Kind { idle, half_sent, kept_alive };
    struct Case {
        rlim_t files;
        int clients;
        Kind kind;
    };
    for (auto [files, clients, kind] : {Case{64, 100, Kind::idle}, Case{64, 300, Kind::half_sent},
                                        Case{128, 300, Kind::kept_alive}, Case{256, 1100, Kind::half_sent}}) {
        SCOPED_TRACE(testing::Message() << files << " files, " << clients << " clients of kind "
                                        << static_cast<int>(kind));
        ChildService service(files);
        std::vector<int> open;
        for (int i = 0; i < clients; ++i) {
            int s = connect_loopback(service.port());
            ASSERT_GE(s, 0);
            open.push_back(s);
            if (kind == Kind::half_sent) send_text(s, "POST /login HTTP/1.1\r\nHost: x\r\n");
            if (kind == Kind::kept_alive) {
                send_text(s, "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer test-token\r\n\r\n");
                char buffer[4096];
                ::recv(s, buffer, sizeof buffer, 0);
            }
        }
        auto reply = request(Call{"GET", service.url("/version"), std::nullopt, {}, "test-token", 0, "", 10000});
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, R"({"success":true,"message":null,"data":"1.14.0"})");
        auto login = request(Call{"POST", service.url("/login"), "{}", {}, "test-token", 0, "", 10000});
        EXPECT_EQ(login.status, 400) << "a route that reads its body";
        for (int s : open) ::close(s);
        service.signal(SIGTERM);
        EXPECT_EQ(service.exit_status(std::chrono::seconds(20)), 0);
    }
}

}  // namespace
}  // namespace tessaro::test
