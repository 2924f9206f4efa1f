// The process-wide heap count: the global operator new and delete (memory_limit.cpp) count the
// live bytes they hand out and refuse an allocation that would take the count above the limit.
#pragma once
#include <cstddef>

namespace tessaro::memory {

inline constexpr std::size_t limit = 1'000'000'000;

// Bytes currently allocated through operator new.
std::size_t allocated() noexcept;

// allocated() / limit in single precision.
float fraction_in_use() noexcept;

}  // namespace tessaro::memory
