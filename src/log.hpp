// Logging: one logger per target ("tessaro", "tessaro::sql", ...), all handing their lines to
// one writer thread, which writes them into logs/log, which is rotated daily; finished files are zstd-compressed.
#pragma once
#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "in_place_text.hpp"

namespace tessaro::log {

// Appends `text` as one line: line feed, carriage return and tab as \n, \r and \t, the other
// control characters (below 0x20, and 0x7f) as \xHH, the backslash itself as \\; everything else
// (UTF-8 included) as it is. Every message is written so: one event is one line of the file.
void append_escaped(spdlog::memory_buf_t& out, std::string_view text);
std::string escaped(std::string_view text);

// Puts the pieces of a line into `out` in place (InPlaceText): room for at most `room` more bytes
// is made once, and the line ends where the last piece did when the writer goes.
class LineWriter : public InPlaceText {
public:
    LineWriter(spdlog::memory_buf_t& out, std::size_t room) : InPlaceText(grown(out, room), room), out_(out) {}
    ~LineWriter() { out_.resize(static_cast<std::size_t>(at() - out_.data())); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

private:
    // Where the room made at the end of `out` begins.
    static char* grown(spdlog::memory_buf_t& out, std::size_t room) {
        const std::size_t before = out.size();
        out.resize(before + room);
        return out.data() + before;
    }

    spdlog::memory_buf_t& out_;
};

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
    // Finished files last written longer ago than `keep` are deleted, now and after each rotation
    // (by the compressing thread); nothing: every file is kept.
    void keep_for(std::optional<std::chrono::seconds> keep);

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
    // The file's buffer: a whole batch of lines, so that a batch is one write (the writer thread
    // flushes after each). Ours, because the C library takes the size only with the buffer.
    std::unique_ptr<char[]> file_buffer_;
    spdlog::details::file_helper helper_;
    std::mutex compressor_mutex_;
    std::thread compressor_;
    std::optional<std::chrono::seconds> keep_;  // guarded by compressor_mutex_
};

// The front of the writer thread: loggers hand their lines over and go on; the writer thread
// writes them to `target` in batches, flushing after each. A line that comes while the writer
// waits idle wakes it at once; lines that come within `gather` after a write wait for the next
// write together, instead of waking the writer one by one (a wake-up per line cost a thread
// switch per request). Warnings, errors and flush() are written at once. When `limit` bytes of
// lines wait, loggers wait for the writer rather than drop lines.
class BatchingSink final : public spdlog::sinks::sink {
public:
    explicit BatchingSink(std::shared_ptr<spdlog::sinks::sink> target,
                          std::chrono::milliseconds gather = std::chrono::milliseconds(5),
                          std::size_t limit = 512 * 1024);
    // Writes what waits, then ends the writer thread.
    ~BatchingSink() override;
    void log(const spdlog::details::log_msg& msg) override;
    // Returns when every line handed over before is written and flushed.
    void flush() override;
    // The target formats the lines.
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

private:
    void run();

    std::shared_ptr<spdlog::sinks::sink> target_;
    const std::chrono::milliseconds gather_;
    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;  // the writer waits here
    std::condition_variable room_;  // loggers wait here for room, flush() for its lines
    // The lines waiting: their texts (target name, then message) one after another in one buffer,
    // and beside it what else the target needs to format each. Two blocks that grow by doubling
    // and are kept from batch to batch: a slot of its own per line (spdlog's log_msg_buffer, 384
    // bytes) made the loggers' threads grow, copy and map fresh pages for every batch.
    struct Waiting {
        spdlog::level::level_enum level;
        spdlog::log_clock::time_point time;
        std::size_t thread_id;
        std::uint32_t name_size;
        std::uint32_t message_size;
    };
    struct Lines {
        std::string texts;
        std::vector<Waiting> lines;
        void clear() {
            texts.clear();
            lines.clear();
        }
    };
    Lines pending_;
    std::size_t pending_bytes_ = 0;
    std::uint64_t handed_ = 0;   // lines handed over so far
    std::uint64_t written_ = 0;  // of them written and flushed
    bool writer_idle_ = false;   // waiting for a line, not gathering: the next line wakes it
    bool urgent_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// Compresses `file` to `file`.zst with zstd, streaming it chunk by chunk (little memory for any
// size), and removes `file`. False when anything fails (the uncompressed file is then kept).
bool compress_file(const std::filesystem::path& file);

// Deletes the finished log files in `dir` (log.<date and time>, log.<date and time>.<n>, each
// also with .zst) last written before `cutoff`; the current file `log` and any other file stay.
// The number of files deleted.
std::size_t delete_finished_before(const std::filesystem::path& dir, std::chrono::system_clock::time_point cutoff);

// How long the file sink of init() keeps finished files (see RotatingZstdSink::keep_for).
void keep_finished_for(std::optional<std::chrono::seconds> keep);

// Sets up the writer thread and the file sink in `dir` (created when missing). Level INFO.
void init(const std::filesystem::path& dir);

// The logger of a target, created on first use. Before init() loggers write to the console.
std::shared_ptr<spdlog::logger> get(std::string_view target);

// Flushes and stops the writer thread (at process end).
void shutdown();

}  // namespace tessaro::log
