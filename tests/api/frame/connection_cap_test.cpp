// Open connections are capped below the open-file limit: idle clients beyond the cap make room
// (the idle ones are closed), and running out of descriptors never stalls the service.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "../in_process_server.hpp"
#include "child_service.hpp"

namespace tessaro::test {
namespace {

const std::string version_request =
    "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nConnection: close\r\n\r\n";

TEST(ConnectionCap, CapIsBelowTheFileLimit) {
    for (std::size_t files : {16u, 64u, 1024u, 1048576u}) {
        SCOPED_TRACE(files);
        auto cap = http::connection_cap(files);
        EXPECT_GE(cap, files / 2);
        EXPECT_LE(cap + cap / 8 + 1, files - std::min<std::size_t>(files / 8, 8)) << "room for the rest";
    }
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

TEST(ConnectionCap, ARequestBeingReadIsNotClosedForRoom) {
    InProcessServer server(http::Limits{.connections = 2});
    int busy = connect_loopback(server.port());
    const std::string part = "GET /version HTTP/1.1\r\nHost: x\r\n";
    ::send(busy, part.data(), part.size(), MSG_NOSIGNAL);
    int other = connect_loopback(server.port());
    const std::string rest = "Authorization: Bearer t\r\nConnection: close\r\n\r\n";
    auto answer = exchange(server.port(), version_request);  // the idle one makes room
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    ::send(busy, rest.data(), rest.size(), MSG_NOSIGNAL);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(busy, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, n);
    EXPECT_TRUE(received.starts_with("HTTP/1.1 200 OK\r\n")) << received;
    ::close(busy);
    ::close(other);
}

// The process itself under an open-file limit of 64, with more idle connections than that.
TEST(ConnectionCap, ServiceAnswersWithMoreIdleClientsThanItsFileLimit) {
    ChildService service(64);
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) {
        int s = connect_loopback(service.port());
        ASSERT_GE(s, 0);
        idle.push_back(s);
    }
    auto reply = request(Call{"GET", service.url("/version"), std::nullopt, {}, "test-token", 0, "", 10000});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"success":true,"message":null,"data":"1.14.0"})");
    for (int s : idle) ::close(s);
    service.signal(SIGTERM);
    EXPECT_EQ(service.exit_status(std::chrono::seconds(20)), 0);
}

}  // namespace
}  // namespace tessaro::test
