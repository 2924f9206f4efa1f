// The counters behind /metrics: buckets by their upper bound, statuses and methods by slot, and
// room for every row of the route table.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "api/route.hpp"
#include "metrics.hpp"

namespace tessaro::metrics {
namespace {

TEST(Metrics, AHistogramCountsADurationInTheFirstBucketThatHoldsIt) {
    using std::chrono::nanoseconds;
    const struct {
        std::int64_t ns;
        std::size_t bucket;
    } cases[] = {
        {-5, 0},  // a clock step back counts as no time
        {0, 0},
        {500'000, 0},  // a bound belongs to its own bucket (le: less or equal)
        {500'001, 1},
        {1'000'000'000, 10},
        {60'000'000'000, 15},
        {60'000'000'001, bounds.size()},  // beyond every bound: +Inf
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ns);
        Histogram histogram;
        histogram.observe(nanoseconds(c.ns));
        for (std::size_t i = 0; i < histogram.buckets.size(); ++i)
            EXPECT_EQ(histogram.buckets[i].load(), i == c.bucket ? 1u : 0u) << i;
        EXPECT_EQ(histogram.nanoseconds.load(), static_cast<std::uint64_t>(std::max<std::int64_t>(c.ns, 0)));
    }
}

TEST(Metrics, StatusesAndMethodsHaveTheirSlots) {
    EXPECT_EQ(statuses[status_slot(200)], 200u);
    EXPECT_EQ(statuses[status_slot(405)], 405u);
    EXPECT_EQ(statuses[status_slot(504)], 504u);
    EXPECT_EQ(status_slot(299), statuses.size()) << "other";
    EXPECT_EQ(status_slot(0), statuses.size());
    EXPECT_EQ(method_of("GET"), Method::get);
    EXPECT_EQ(method_of("HEAD"), Method::head);
    EXPECT_EQ(method_of("POST"), Method::post);
    EXPECT_EQ(method_of("get"), Method::other);
    EXPECT_EQ(method_of("PATCH"), Method::other);
}

TEST(Metrics, CountsOfManyThreadsAddUp) {
    constexpr std::size_t route = route_capacity - 1;  // no row of the table is there
    constexpr int threads = 12, each = 1000;           // more threads than copies of the counters
    const auto before = route_counts(route);
    std::vector<std::thread> counting;
    for (int t = 0; t < threads; ++t)
        counting.emplace_back([] {
            for (int i = 0; i < each; ++i) count_request(route, Method::get, 200, std::chrono::milliseconds(2));
            count_request(route, Method::post, 299, std::chrono::seconds(90));
        });
    for (auto& thread : counting) thread.join();
    const auto after = route_counts(route);
    const auto get = static_cast<std::size_t>(Method::get), post = static_cast<std::size_t>(Method::post);
    EXPECT_EQ(after.answers[get][status_slot(200)] - before.answers[get][status_slot(200)], 12000u);
    EXPECT_EQ(after.answers[post][statuses.size()] - before.answers[post][statuses.size()], 12u) << "other";
    EXPECT_EQ(after.duration.buckets[2] - before.duration.buckets[2], 12000u) << "up to 0.0025 s";
    EXPECT_EQ(after.duration.buckets.back() - before.duration.buckets.back(), 12u) << "+Inf";
    EXPECT_EQ(after.duration.nanoseconds - before.duration.nanoseconds, 12000ull * 2'000'000 + 12ull * 90'000'000'000);
    EXPECT_EQ(route_counts(route_capacity + 7).answers, route_counts(unmatched_route).answers)
        << "beyond the table: the unmatched slot";
}

TEST(Metrics, EveryRouteHasASlot) { EXPECT_LE(api::routes().size(), route_capacity); }

}  // namespace
}  // namespace tessaro::metrics
