#include "console.hpp"

#include <cstdio>
#include <mutex>

#include "log.hpp"

namespace tessaro::console {

void line(std::string_view text) {
    static std::mutex mutex;  // lines of several threads do not interleave
    spdlog::memory_buf_t out;
    log::append_escaped(out, text);
    out.push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tessaro::console
