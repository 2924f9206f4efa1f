// The server and router carry any route table, not only the service's own.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>

#include "../support.hpp"
#include "api/router.hpp"
#include "http/server.hpp"

namespace tessaro::test {
namespace {

Result<std::string> greeting() { return std::string("hello"); }

constexpr api::Route small_table[] = {
    {"/greeting", api::Method::get, api::bind<&greeting>, api::Runs::on_io_thread},
};

TEST(OwnTable, AServerServesItsOwnTableAlone) {
    boost::asio::io_context io;
    auto work = boost::asio::make_work_guard(io);
    boost::asio::thread_pool pool(1);
    auto router = std::make_shared<const api::Router>(small_table, pool.get_executor(), "t");
    auto server_owned = std::make_unique<http::Server>(
        io, router, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    auto& server = *server_owned;
    ASSERT_TRUE(server.listen());
    std::thread thread([&] { io.run(); });
    auto url = [&](std::string_view path) {
        return "http://127.0.0.1:" + std::to_string(server.port()) + std::string(path);
    };
    auto greeting = request(Call{"GET", url("/greeting"), std::nullopt, {}, "t"});
    EXPECT_EQ(greeting.status, 200);
    EXPECT_EQ(greeting.body, R"({"success":true,"message":null,"data":"hello"})");
    EXPECT_EQ(request(Call{"GET", url("/version"), std::nullopt, {}, "t"}).status, 404);
    server_owned.reset();  // stops it, while the I/O thread still runs
    work.reset();
    io.stop();
    thread.join();
    pool.join();
}

}  // namespace
}  // namespace tessaro::test
