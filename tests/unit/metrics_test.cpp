// The counters behind /metrics: buckets by their upper bound, statuses and methods by slot, and
// room for every row of the route table.
#include <gtest/gtest.h>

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

TEST(Metrics, EveryRouteHasASlot) { EXPECT_LE(api::routes().size(), route_capacity); }

}  // namespace
}  // namespace tessaro::metrics
