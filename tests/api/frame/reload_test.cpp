// SIGHUP reloads: config.json read afresh, the listener handed to the next instance, nothing
// dropped; a file that does not parse changes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "child_service.hpp"

namespace tessaro::test {
namespace {

void set_token(const ChildService& service, const std::string& token) {
    auto config = read_file(service.directory() / "config.json");
    auto at = config.find("\"test-token\"");
    ASSERT_NE(at, std::string::npos) << config;
    config.replace(at, 12, "\"" + token + "\"");
    write_file(service.directory() / "config.json", config);
}

TEST(Reload, HangupUnderLoadDropsNothingAndTheNewTokenHolds) {
    SKIP_FOR_WINDOWS_PROGRAM("Windows has no SIGHUP, the reload's signal");
    ChildService service;
    std::atomic<bool> loading = true;
    std::atomic<int> answered = 0, failed = 0;
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&] {
            while (loading) {
                // Either token is right on one side of the reload; a request is never lost.
                auto reply = request(Call{"GET", service.url("/version"), std::nullopt, {}, "test-token"});
                (reply.status == 200 || reply.status == 401 ? answered : failed) += 1;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    set_token(service, "new-token");
    service.signal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    loading = false;
    for (auto& client : clients) client.join();
    EXPECT_EQ(failed, 0);
    EXPECT_GT(answered, 0);
    EXPECT_EQ(request(Call{"GET", service.url("/version"), std::nullopt, {}, "new-token"}).status, 200);
    EXPECT_EQ(request(Call{"GET", service.url("/version"), std::nullopt, {}, "test-token"}).status, 401);
    EXPECT_NE(service.log().find("Signal 1 received, reloading the configuration"), std::string::npos);
    service.signal(SIGTERM);
    EXPECT_EQ(service.exit_status(std::chrono::seconds(20)), 0);
}

TEST(Reload, AFileThatDoesNotParseChangesNothing) {
    SKIP_FOR_WINDOWS_PROGRAM("Windows has no SIGHUP, the reload's signal");
    ChildService service;
    write_file(service.directory() / "config.json", "{ not json");
    service.signal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(request(Call{"GET", service.url("/version"), std::nullopt, {}, "test-token"}).status, 200);
    EXPECT_NE(service.log().find("could not be parsed: the configuration in force stays"), std::string::npos)
        << service.log();
    service.signal(SIGTERM);
    EXPECT_EQ(service.exit_status(std::chrono::seconds(20)), 0);
}

TEST(Reload, AChangedAdminAddressMoves) {
    SKIP_FOR_WINDOWS_PROGRAM("Windows has no SIGHUP, the reload's signal");
    ChildService service;
    auto port = free_port();
    auto config = read_file(service.directory() / "config.json");
    config.insert(config.rfind('}'), ",\"admin_address\":\"127.0.0.1:" + std::to_string(port) + "\"");
    write_file(service.directory() / "config.json", config);
    service.signal(SIGHUP);
    int live = 0;
    for (int i = 0; i < 100 && live != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        live = request(Call{"GET", "http://127.0.0.1:" + std::to_string(port) + "/live"}).status;
    }
    EXPECT_EQ(live, 200);
    service.signal(SIGTERM);
    EXPECT_EQ(service.exit_status(std::chrono::seconds(20)), 0);
}

}  // namespace
}  // namespace tessaro::test
