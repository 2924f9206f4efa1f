// The route table itself: its size, its methods and which handlers may run on the I/O threads.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "api/route.hpp"

namespace tessaro::test {
namespace {

TEST(RouteTable, SixtyNineUniquePathsFourOfThemGet) {
    std::set<std::string_view> paths;
    int gets = 0;
    for (const auto& route : api::routes()) {
        EXPECT_TRUE(paths.insert(route.path).second) << "twice: " << route.path;
        EXPECT_TRUE(route.path.starts_with('/')) << route.path;
        if (route.method == api::Method::get) ++gets;
        EXPECT_EQ(api::find_route(route.path), &route);
    }
    EXPECT_EQ(paths.size(), 69u);
    EXPECT_EQ(gets, 4);
    EXPECT_EQ(api::find_route("/login/"), nullptr);
}

TEST(RouteTable, OnlyAnswersFromMemoryRunOnTheIoThreads) {
    // A handler off the pool blocks every connection of its I/O thread while it runs.
    const std::set<std::string_view> allowed = {"/version", "/endpoints"};
    for (const auto& route : api::routes()) {
        if (route.runs == api::Runs::on_io_thread) {
            EXPECT_TRUE(allowed.contains(route.path)) << route.path;
        }
    }
}

}  // namespace
}  // namespace tessaro::test
