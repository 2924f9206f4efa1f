// A request that asks for more memory than the service may take is refused on its own: the
// process and every other connection go on.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../h2_client.hpp"
#include "../support.hpp"

namespace tessaro::test {
namespace {

// Together the declared lengths are twice the memory limit of the process.
constexpr int connections = 40;
const std::string declared = "52428800";

class MemoryRefusal : public ::testing::Test {
protected:
    void expect_service_goes_on() {
        for (int i = 0; i < 3; ++i) {
            auto reply = get(service_, "/version");
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, R"({"success":true,"message":null,"data":"1.14.0"})");
        }
        EXPECT_FALSE(service_.wait_exit(std::chrono::milliseconds(0)).has_value()) << service_.log();
        EXPECT_EQ(service_.log().find("bad_alloc"), std::string::npos);
    }
    Service service_{Service::Options{.sandbox = false}};
};

TEST_F(MemoryRefusal, DeclaredLengthsBeyondTheLimitDoNotEndTheProcessHttp1) {
    std::vector<int> sockets;
    for (int i = 0; i < connections; ++i) {
        int s = connect_loopback(service_.port());
        ASSERT_GE(s, 0);
        std::string head = "POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: " + declared + "\r\n\r\n{";
        ASSERT_EQ(::send(s, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
        sockets.push_back(s);
    }
    expect_service_goes_on();
    for (int s : sockets) ::close(s);
}

TEST_F(MemoryRefusal, DeclaredLengthsBeyondTheLimitDoNotEndTheProcessHttp2) {
    H2Client client(service_.port());
    std::vector<std::int32_t> streams;
    for (int i = 0; i < connections; ++i)
        streams.push_back(client.submit("POST", "/login", {{"content-length", declared}}, std::string(2, '{'), 1));
    client.ping();
    ASSERT_TRUE(client.run_until([&] { return client.pings_answered() == 1 || client.connection_closed(); }));
    ASSERT_FALSE(client.connection_closed());
    // A request on the same connection is still answered.
    auto version = client.submit("GET", "/version", {{"authorization", "Bearer " + service_.token()}});
    ASSERT_TRUE(client.run_until([&] { return client.stream(version).closed; }));
    EXPECT_EQ(client.stream(version).status, 200);
    expect_service_goes_on();
}

}  // namespace
}  // namespace tessaro::test
