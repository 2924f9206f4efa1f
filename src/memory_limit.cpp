// The global operator new and delete, counting the live heap bytes against the memory limit.
// An allocation that would take the count above the limit is refused (std::bad_alloc, or null for
// the nothrow forms); the request that asked for it ends orderly and the process goes on.
#include "memory_limit.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tessaro::memory {

namespace {

constinit std::atomic<std::size_t> live{0};

// Takes size bytes from what is left below the limit; false when they are not there.
bool reserve(std::size_t size) noexcept {
    std::size_t current = live.load(std::memory_order_relaxed);
    do {
        if (size > limit || current > limit - size) return false;
    } while (!live.compare_exchange_weak(current, current + size, std::memory_order_relaxed));
    return true;
}

#ifdef _WIN32
// Windows' C library has neither aligned_alloc nor malloc_usable_size (and its aligned blocks need
// a free of their own): each block is taken from malloc with room for its alignment, and the start
// of what malloc gave and the bytes counted stand in front of it.
struct Front {
    void* start;
    std::size_t counted;
};

void* aligned_block(std::size_t size, std::size_t alignment) noexcept {
    alignment = std::max(alignment, alignof(Front));
    const std::size_t counted = size + sizeof(Front) + alignment - 1;
    void* start = std::malloc(counted);
    if (start == nullptr) return nullptr;
    auto place = (reinterpret_cast<std::uintptr_t>(start) + sizeof(Front) + alignment - 1) / alignment * alignment;
    reinterpret_cast<Front*>(place)[-1] = Front{start, counted};
    return reinterpret_cast<void*>(place);
}

std::size_t counted_size(void* block) noexcept { return static_cast<Front*>(block)[-1].counted; }

void free_block(void* block) noexcept { std::free(static_cast<Front*>(block)[-1].start); }
#else
void* aligned_block(std::size_t size, std::size_t alignment) noexcept {
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

std::size_t counted_size(void* block) noexcept { return malloc_usable_size(block); }

void free_block(void* block) noexcept { std::free(block); }
#endif

void* allocate(std::size_t size, std::size_t alignment) noexcept {
    if (size == 0) size = 1;
    if (!reserve(size)) return nullptr;
    void* block = aligned_block(size, alignment);
    if (block == nullptr) {
        live.fetch_sub(size, std::memory_order_relaxed);
        return nullptr;
    }
    // Count what the block really holds, so that release takes back exactly the same amount.
    live.fetch_add(counted_size(block) - size, std::memory_order_relaxed);
    return block;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    for (;;) {
        if (void* block = allocate(size, alignment)) return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    live.fetch_sub(counted_size(block), std::memory_order_relaxed);
    free_block(block);
}

constexpr std::size_t plain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

std::size_t allocated() noexcept { return live.load(std::memory_order_relaxed); }

float fraction_in_use() noexcept { return static_cast<float>(allocated()) / static_cast<float>(limit); }

}  // namespace tessaro::memory

// Named in the link options of the base library, so that every program linked with it takes this
// file (and with it the operator new and delete below) even when it calls nothing else in it.
extern "C" void tessaro_memory_limit() {}

using tessaro::memory::allocate;
using tessaro::memory::allocate_or_throw;
using tessaro::memory::plain;
using tessaro::memory::release;

void* operator new(std::size_t size) { return allocate_or_throw(size, plain); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, plain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, plain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, plain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
