// Blocks of one size that a thread keeps for its next use: what a connection holds only while it
// reads or answers a request (its read buffer, its request's state) is taken from them and given
// back, so that taking it costs no trip through the heap, and an idle connection holds none.
#pragma once
#include <array>
#include <cstddef>
#include <new>

#include "platform/per_thread.hpp"

namespace tessaro::http {

template <std::size_t Size, std::size_t Kept = 16>
struct SpareBlocks {
    static void* take() {
        auto& spares = of_thread();
        if (spares.count > 0) return spares.blocks[--spares.count];
        return ::operator new(Size);
    }

    static void give(void* block) noexcept {
        auto& spares = of_thread();
        if (spares.count < spares.blocks.size()) {
            spares.blocks[spares.count++] = block;
            return;
        }
        ::operator delete(block);
    }

private:
    // A few per thread (a burst of readiness events may have more connections read at once: they
    // take theirs from the heap), not one per connection; freed when the thread ends.
    struct Spares {
        std::array<void*, Kept> blocks{};
        std::size_t count = 0;
        Spares() = default;
        Spares(const Spares&) = delete;
        Spares& operator=(const Spares&) = delete;
        ~Spares() {
            for (std::size_t i = 0; i < count; ++i) ::operator delete(blocks[i]);
        }
    };
    static Spares& of_thread() {
        static platform::PerThread<Spares> spares;
        return spares.get();
    }
};

}  // namespace tessaro::http
