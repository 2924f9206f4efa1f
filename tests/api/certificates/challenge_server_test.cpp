// The temporary challenge server of an ACME issuance, in the test process: it answers the files of
// its directory under /.well-known/acme-challenge/<token> and nothing else, and its port is free
// again once it has stopped.
#include <gtest/gtest.h>

#include "../support.hpp"
#include "acme/challenge_server.hpp"

namespace tessaro::test {
namespace {

std::string get_path(unsigned short port, const std::string& method, const std::string& target) {
    return test::exchange(port, method + " " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
}

TEST(ChallengeServer, ServesOnlyTheChallengeFiles) {
    TempDir dir;
    std::filesystem::create_directory(dir.path / "acme-challenges");
    write_file(dir.path / "acme-challenges" / "tok-EN_1", "tok-EN_1.thumbprint");
    write_file(dir.path / "secret", "not for the network");
    const auto port = free_port();
    auto server = acme::ChallengeServer::start(port, dir.path / "acme-challenges");
    ASSERT_TRUE(server) << server.error().text;

    const std::string found = get_path(port, "GET", "/.well-known/acme-challenge/tok-EN_1");
    EXPECT_TRUE(found.starts_with("HTTP/1.1 200 OK\r\n")) << found;
    EXPECT_TRUE(found.ends_with("\r\n\r\ntok-EN_1.thumbprint")) << found;

    const struct {
        const char* method;
        const char* target;
    } refused[] = {
        {"GET", "/.well-known/acme-challenge/unknown"},     {"GET", "/.well-known/acme-challenge/../secret"},
        {"GET", "/.well-known/acme-challenge/..%2Fsecret"}, {"GET", "/.well-known/acme-challenge/"},
        {"GET", "/.well-known/acme-challenge/tok-EN_1/"},   {"GET", "/tok-EN_1"},
        {"POST", "/.well-known/acme-challenge/tok-EN_1"},
    };
    for (const auto& r : refused) {
        const std::string answer = get_path(port, r.method, r.target);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 Not Found\r\n")) << r.method << " " << r.target << ": " << answer;
        EXPECT_EQ(answer.find("not for the network"), std::string::npos);
    }

    // The port is taken while it runs.
    auto second = acme::ChallengeServer::start(port, dir.path);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text,
              "Cannot listen on 0.0.0.0:" + std::to_string(port) + " for the ACME challenges: Address already in use");

    (*server)->stop();
    EXPECT_EQ(connect_loopback(port), -1) << "stopped: the port is free";
    EXPECT_TRUE(acme::ChallengeServer::start(port, dir.path)) << "and can be had again";
}

}  // namespace
}  // namespace tessaro::test
