// Logging: one async logger per target ("tessaro", "tessaro::sql", ...), all writing through
// one writer thread into logs/log, which is rotated daily; finished files are zstd-compressed.
#pragma once
#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tessaro::log {

// File sink: writes <dir>/log; when the period (a day, aligned to UTC midnight) is over, the
// file is renamed to log.<UTC date and time of its start>, compressed to .zst by a thread of
// its own (the writer thread goes on), and the uncompressed copy removed. rotate() forces a
// rotation now.
class RotatingZstdSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    RotatingZstdSink(std::filesystem::path dir, std::chrono::seconds period = std::chrono::hours(24));
    ~RotatingZstdSink() override;
    void rotate();
    // Waits until the compression of the last finished file is over.
    void wait_compressed();
    const std::filesystem::path& current_file() const { return file_; }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void rotate_locked(std::chrono::system_clock::time_point now);
    std::chrono::system_clock::time_point next_boundary(std::chrono::system_clock::time_point now) const;

    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::chrono::seconds period_;
    std::chrono::system_clock::time_point started_;
    std::chrono::system_clock::time_point next_rotation_;
    spdlog::details::file_helper helper_;
    std::mutex compressor_mutex_;
    std::thread compressor_;
};

// Compresses `file` to `file`.zst with zstd, streaming it chunk by chunk (little memory for any
// size), and removes `file`. False when anything fails (the uncompressed file is then kept).
bool compress_file(const std::filesystem::path& file);

// Sets up the writer thread and the file sink in `dir` (created when missing). Level INFO.
void init(const std::filesystem::path& dir);

// The logger of a target, created on first use. Before init() loggers write to the console.
std::shared_ptr<spdlog::logger> get(std::string_view target);

// Flushes and stops the writer thread (at process end).
void shutdown();

}  // namespace tessaro::log
