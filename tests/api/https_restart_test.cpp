// The restart operation: the running instance stops and the next one reads cert.pem and key.pem
// again. The server loop runs in the test process (no route asks for a restart by itself).
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>

#include "https_certificates.hpp"
#include "restart.hpp"
#include "server_loop.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {
namespace asio = boost::asio;

ApiConfig loop_config;
const ApiConfig& loop_config_of() { return loop_config; }

// The process's working directory, for as long as the object lives.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

template <class Condition>
bool eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(HttpsRestart, EachInstanceServesTheCertificateFilesFoundAtItsStart) {
    TestCa ca;
    TempDir dir;
    WorkingDirectory working_directory(dir.path);
    auto port = free_port();
    loop_config = ApiConfig{std::nullopt, "db", "5000", "x", "", "", "127.0.0.1", std::to_string(port), "t", {}};
    ca.issue(1001).write_to(dir.path);

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) threads.emplace_back([&] { io.run(); });
    asio::thread_pool blocking(2);
    std::atomic<bool> terminating = false;
    Result<void> ended;
    std::thread loop([&] { ended = run_server_loop(io, blocking.get_executor(), terminating, loop_config_of); });

    auto serial = [&] { return tls_probe(port).value_or(Presented{}).serial; };
    auto https_answers = [&] {
        Call call{"GET", "https://127.0.0.1:" + std::to_string(port) + "/version"};
        call.token = "t";
        call.ca_file = ca.root_file().string();
        call.http_version = CURL_HTTP_VERSION_2TLS;
        return request(call).status == 200;
    };
    auto http_answers = [&] {
        Call call{"GET", "http://127.0.0.1:" + std::to_string(port) + "/version"};
        call.token = "t";
        return request(call).status == 200;
    };

    ASSERT_TRUE(eventually([&] { return serial() == 1001; }));
    EXPECT_TRUE(https_answers());

    // New files change nothing while the instance runs.
    ca.issue(2002).write_to(dir.path);
    EXPECT_EQ(serial(), 1001);
    restart_server();
    EXPECT_TRUE(eventually([&] { return serial() == 2002; })) << "HTTPS, then the new certificate";
    EXPECT_TRUE(https_answers());

    write_file(dir.path / "key.pem", unrelated_key_pem());
    restart_server();
    EXPECT_TRUE(eventually(http_answers)) << "HTTPS, then plain HTTP when the key no longer fits";
    EXPECT_EQ(serial(), 0);

    ca.issue(3003).write_to(dir.path);
    restart_server();
    EXPECT_TRUE(eventually([&] { return serial() == 3003; })) << "plain HTTP, then HTTPS";
    EXPECT_TRUE(https_answers());
    EXPECT_FALSE(http_answers());

    terminating = true;
    stop_current_server();
    loop.join();
    EXPECT_TRUE(ended.has_value());
    work.reset();
    io.stop();
    for (auto& thread : threads) thread.join();
    blocking.join();
}

}  // namespace
}  // namespace tessaro::test
