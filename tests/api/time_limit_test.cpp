// The request time limit, with a server built in-process and a short limit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>

#include "api/router.hpp"
#include "http/server.hpp"

namespace {
namespace asio = boost::asio;

class TimeLimit : public ::testing::Test {
protected:
    void SetUp() override {
        router_ = std::make_shared<const tessaro::api::Router>(pool_.get_executor(), "t");
        server_.emplace(io_, router_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0), nullptr,
                        tessaro::http::Limits{std::chrono::milliseconds(300), 52428800});
        ASSERT_TRUE(server_->listen());
        thread_ = std::thread([this] { io_.run(); });
    }
    void TearDown() override {
        server_->stop(std::chrono::seconds(1));
        server_.reset();
        work_.reset();
        io_.stop();
        thread_.join();
        pool_.join();
    }

    // Sends `text` on a new connection and returns everything received until the server closes.
    std::string exchange(std::string_view text) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server_->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::send(s, text.data(), text.size(), 0);
        timeval timeout{5, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
        ::close(s);
        return answer;
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
    asio::thread_pool pool_{2};
    std::shared_ptr<const tessaro::api::Router> router_;
    std::optional<tessaro::http::Server> server_;
    std::thread thread_;
};

TEST_F(TimeLimit, SlowBodyIsCutOffWith408AndAnEmptyBody) {
    auto answer = exchange("POST /login HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << answer;
    EXPECT_NE(answer.find("Content-Length: 0\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << "no body";
}

TEST_F(TimeLimit, CompleteRequestsWithinTheLimitAreAnswered) {
    auto answer = exchange("GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(answer.ends_with(R"({"success":true,"message":null,"data":"1.14.0"})")) << answer;
}

}  // namespace
