// The buffer a connection reads requests into. A connection holds one only while it reads a
// request; blocks of the usual size come from the thread's spares (SpareBlocks).
#pragma once
#include <boost/beast/core/flat_buffer.hpp>
#include <cstddef>

#include "http/spare_blocks.hpp"

namespace tessaro::http {

// The usual size: a request head, and what one read takes of a body.
inline constexpr std::size_t read_block = 4096;

template <class T>
struct ReadBufferAllocator {
    static_assert(sizeof(T) == 1);
    using value_type = T;
    ReadBufferAllocator() = default;
    template <class U>
    ReadBufferAllocator(const ReadBufferAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(n == read_block ? SpareBlocks<read_block>::take() : ::operator new(n));
    }
    void deallocate(T* data, std::size_t n) noexcept {
        if (n == read_block) return SpareBlocks<read_block>::give(data);
        ::operator delete(data);
    }
    friend bool operator==(const ReadBufferAllocator&, const ReadBufferAllocator&) { return true; }
};

using ReadBuffer = boost::beast::basic_flat_buffer<ReadBufferAllocator<char>>;

}  // namespace tessaro::http
