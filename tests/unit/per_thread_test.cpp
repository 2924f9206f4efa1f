// What a thread keeps between uses: one object per thread and per PerThread, the same one on every
// get() of that thread, destroyed once when the thread ends.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/per_thread.hpp"

namespace tessaro::platform {
namespace {

std::atomic<int> made{0};
std::atomic<int> destroyed{0};

struct Counted {
    Counted() { ++made; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() { ++destroyed; }
    int uses = 0;
};

TEST(PerThread, OneObjectPerThreadDestroyedWhenTheThreadEnds) {
    static PerThread<Counted> first;
    static PerThread<Counted> second;
    made = 0;
    destroyed = 0;
    std::thread([] {
        ++first.get().uses;
        ++first.get().uses;
        ++second.get().uses;
        EXPECT_EQ(first.get().uses, 2) << "the same object on every get() of the thread";
        EXPECT_EQ(second.get().uses, 1) << "each PerThread its own";
        EXPECT_NE(&first.get(), &second.get());
        EXPECT_EQ(made, 2);
    }).join();
    EXPECT_EQ(destroyed, 2) << "both destroyed when the thread ended";

    std::thread([] { EXPECT_EQ(first.get().uses, 0) << "a new thread starts with a new object"; }).join();
    EXPECT_EQ(made, 3);
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
}  // namespace tessaro::platform
