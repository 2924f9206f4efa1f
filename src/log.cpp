#include "log.hpp"

#include <fmt/chrono.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "platform/platform.hpp"

namespace tessaro::log {
namespace {

// A line as admins read it: "2026-12-19T22:18:56.123456Z  INFO tessaro::request: <message>", the
// message escaped (see append_escaped). Written by hand rather than by spdlog's pattern formatter,
// which walks a list of flag formatters per line: this takes a fifth of the instructions, and
// formats the date and time of day once per second.
class LineFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        using namespace std::chrono;
        const auto since_epoch = duration_cast<microseconds>(msg.time.time_since_epoch());
        const auto second = duration_cast<seconds>(since_epoch);
        if (second != second_ || second_text_.empty()) {
            second_ = second;
            const std::time_t t = second.count();
            std::tm tm{};
            gmtime_r(&t, &tm);
            second_text_ = fmt::format("{:%Y-%m-%dT%H:%M:%S}.", tm);
        }
        static constexpr std::string_view levels[] = {"Z TRACE ", "Z DEBUG ", "Z  INFO ", "Z  WARN ",
                                                      "Z ERROR ", "Z CRIT ",  "Z OFF "};
        const auto level = levels[static_cast<std::size_t>(msg.level)];
        const std::string_view name(msg.logger_name.data(), msg.logger_name.size());
        {
            // Room for a number of any size (six digits unless the clock stands before 1970).
            LineWriter line(dest, second_text_.size() + InPlaceText::number_room + level.size() + name.size() + 2);
            line.text(second_text_);
            // The microseconds, six digits.
            line.number(static_cast<std::uint64_t>((since_epoch - second).count()), 6);
            line.text(level);
            line.text(name);
            line.text(": ");
        }
        append_escaped(dest, std::string_view(msg.payload.data(), msg.payload.size()));
        dest.push_back('\n');
    }
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }

private:
    std::chrono::seconds second_{};
    std::string second_text_;  // the date and time of day of second_, and the point
};

std::unique_ptr<spdlog::formatter> make_formatter() { return std::make_unique<LineFormatter>(); }

std::mutex registry_mutex;
std::vector<spdlog::sink_ptr> sinks;  // empty until init(): loggers write to the console
std::weak_ptr<RotatingZstdSink> file_sink;

}  // namespace

void append_escaped(spdlog::memory_buf_t& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // Eight bytes at a time while none of them needs escaping: none below 0x20 (a borrow into the
    // high bit of a lane whose byte is below 0x80), none 0x7f or the backslash (a lane of zero
    // after the exclusive or).
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    const auto zero_lane = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((((word - 0x20 * ones) & ~word & highs) | zero_lane(word ^ (0x7f * ones)) |
             zero_lane(word ^ (0x5c * ones))) != 0)
            break;
    }
    std::size_t plain = 0;  // start of the bytes not yet copied
    for (; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != 0x7f && byte != '\\') continue;
        out.append(text.data() + plain, text.data() + i);
        plain = i + 1;
        char escape[4] = {'\\', 0, 0, 0};
        std::size_t length = 2;
        switch (byte) {
            case '\n':
                escape[1] = 'n';
                break;
            case '\r':
                escape[1] = 'r';
                break;
            case '\t':
                escape[1] = 't';
                break;
            case '\\':
                escape[1] = '\\';
                break;
            default:
                escape[1] = 'x';
                escape[2] = hex[byte >> 4];
                escape[3] = hex[byte & 0xf];
                length = 4;
        }
        out.append(escape, escape + length);
    }
    out.append(text.data() + plain, text.data() + text.size());
}

std::string escaped(std::string_view text) {
    spdlog::memory_buf_t out;
    append_escaped(out, text);
    return std::string(out.data(), out.size());
}

namespace {
constexpr std::size_t file_buffer_size = 64 * 1024;

// Every file the sink opens writes through `buffer` (one file at a time: a file is closed before
// the next is opened).
spdlog::file_event_handlers whole_batches(char* buffer) {
    spdlog::file_event_handlers handlers;
    handlers.after_open = [buffer](const spdlog::filename_t&, std::FILE* file) {
        std::setvbuf(file, buffer, _IOFBF, file_buffer_size);
    };
    return handlers;
}
}  // namespace

RotatingZstdSink::RotatingZstdSink(std::filesystem::path dir, std::chrono::seconds period)
    : dir_(std::move(dir)),
      file_(dir_ / "log"),
      period_(period),
      file_buffer_(std::make_unique<char[]>(file_buffer_size)),
      helper_(whole_batches(file_buffer_.get())) {
    formatter_ = make_formatter();
    started_ = std::chrono::system_clock::now();
    next_rotation_ = next_boundary(started_);
    helper_.open(file_.string(), false);
}

RotatingZstdSink::~RotatingZstdSink() { wait_compressed(); }

void RotatingZstdSink::keep_for(std::optional<std::chrono::seconds> keep) {
    std::lock_guard lock(compressor_mutex_);
    keep_ = keep;
    if (keep_) delete_finished_before(dir_, std::chrono::system_clock::now() - *keep_);
}

void RotatingZstdSink::wait_compressed() {
    std::lock_guard lock(compressor_mutex_);
    if (compressor_.joinable()) compressor_.join();
}

std::chrono::system_clock::time_point RotatingZstdSink::next_boundary(std::chrono::system_clock::time_point now) const {
    auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
    return std::chrono::system_clock::time_point((since_epoch / period_ + 1) * period_);
}

void RotatingZstdSink::sink_it_(const spdlog::details::log_msg& msg) {
    if (msg.time >= next_rotation_) rotate_locked(msg.time);
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    helper_.write(formatted);
}

void RotatingZstdSink::flush_() { helper_.flush(); }

void RotatingZstdSink::rotate() {
    std::lock_guard lock(mutex_);
    rotate_locked(std::chrono::system_clock::now());
}

void RotatingZstdSink::rotate_locked(std::chrono::system_clock::time_point now) {
    helper_.close();
    auto stamp = fmt::format("log.{:%Y-%m-%dT%H-%M-%S}", fmt::gmtime(std::chrono::system_clock::to_time_t(started_)));
    auto finished = dir_ / stamp;
    for (int n = 1; std::filesystem::exists(finished) || std::filesystem::exists(finished.string() + ".zst"); ++n)
        finished = dir_ / fmt::format("{}.{}", stamp, n);
    std::error_code ec;
    std::filesystem::rename(file_, finished, ec);
    // Compressed by a thread of its own, so that the writer thread goes on writing lines.
    if (!ec) {
        std::lock_guard lock(compressor_mutex_);
        if (compressor_.joinable()) compressor_.join();  // the previous day's: long done
        try {
            compressor_ = std::thread([this, finished, keep = keep_] {
                compress_file(finished);
                if (keep) delete_finished_before(dir_, std::chrono::system_clock::now() - *keep);
            });
        } catch (const std::exception&) {
            // No thread now: the file stays uncompressed.
        }
    }
    started_ = now;
    next_rotation_ = next_boundary(now);
    helper_.open(file_.string(), true);
}

BatchingSink::BatchingSink(std::shared_ptr<spdlog::sinks::sink> target, std::chrono::milliseconds gather,
                           std::size_t limit)
    : target_(std::move(target)), gather_(gather), limit_(limit) {
    thread_ = std::thread([this] { run(); });
}

BatchingSink::~BatchingSink() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    room_.notify_all();
    thread_.join();
}

void BatchingSink::log(const spdlog::details::log_msg& msg) {
    bool urgent = msg.level >= spdlog::level::warn;
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return pending_bytes_ < limit_ || stopping_; });
    // A message longer than 4 GiB cannot be logged (the heap's limit refuses far less).
    const auto name_size = static_cast<std::uint32_t>(msg.logger_name.size());
    const auto message_size = static_cast<std::uint32_t>(std::min<std::size_t>(msg.payload.size(), UINT32_MAX));
    // Both blocks change or neither (a refused allocation leaves no line without its text).
    pending_.lines.push_back({msg.level, msg.time, msg.thread_id, name_size, message_size});
    try {
        pending_.texts.reserve(pending_.texts.size() + name_size + message_size);
        pending_.texts.append(msg.logger_name.data(), name_size);
        pending_.texts.append(msg.payload.data(), message_size);
    } catch (...) {
        pending_.lines.pop_back();
        throw;
    }
    pending_bytes_ += sizeof(Waiting) + name_size + message_size;
    ++handed_;
    urgent_ = urgent_ || urgent;
    // A writer that gathers wakes by itself at the end of its wait.
    bool wake = writer_idle_ || urgent || pending_bytes_ >= limit_;
    writer_idle_ = false;
    lock.unlock();
    if (wake) wake_.notify_one();
}

void BatchingSink::flush() {
    std::unique_lock lock(mutex_);
    auto lines = handed_;
    if (written_ >= lines) return;
    urgent_ = true;
    wake_.notify_one();
    room_.wait(lock, [&] { return written_ >= lines; });
}

void BatchingSink::run() {
    Lines batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (pending_.lines.empty()) {
            if (stopping_) return;
            writer_idle_ = true;
            wake_.wait(lock, [&] { return !pending_.lines.empty() || stopping_; });
            continue;
        }
        writer_idle_ = false;
        std::swap(batch, pending_);
        pending_bytes_ = 0;
        urgent_ = false;
        auto lines = handed_;
        lock.unlock();
        room_.notify_all();
        try {
            std::size_t at = 0;
            for (const auto& line : batch.lines) {
                const spdlog::string_view_t name(batch.texts.data() + at, line.name_size);
                const spdlog::string_view_t message(batch.texts.data() + at + line.name_size, line.message_size);
                at += line.name_size + line.message_size;
                spdlog::details::log_msg msg(line.time, spdlog::source_loc{}, name, line.level, message);
                msg.thread_id = line.thread_id;
                target_->log(msg);
            }
            target_->flush();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Failed to write the log: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Failed to write the log\n");
        }
        // The blocks of a burst go back; those of a batch of everyday size (below the size the heap
        // maps apart) are kept for the next.
        constexpr std::size_t kept = 128 * 1024;
        if (batch.texts.capacity() > kept || batch.lines.capacity() * sizeof(Waiting) > kept)
            batch = Lines{};
        else
            batch.clear();
        lock.lock();
        written_ = lines;
        room_.notify_all();
        // Lines that come now wait for one write together, unless one of them cannot wait.
        wake_.wait_for(lock, gather_, [&] { return urgent_ || stopping_ || pending_bytes_ >= limit_; });
    }
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct ContextFree {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

// Streams `in` through the compressor into `out`, one input chunk at a time.
bool compress_stream(std::FILE* in, std::FILE* out, std::uint64_t size) {
    std::unique_ptr<ZSTD_CCtx, ContextFree> context(ZSTD_createCCtx());
    if (!context || ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 3)) ||
        ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context.get(), size)))
        return false;
    std::vector<char> input(ZSTD_CStreamInSize());
    std::vector<char> output(ZSTD_CStreamOutSize());
    for (;;) {
        std::size_t read = std::fread(input.data(), 1, input.size(), in);
        if (std::ferror(in)) return false;
        bool last = read < input.size();
        ZSTD_inBuffer chunk{input.data(), read, 0};
        for (bool done = false; !done;) {
            ZSTD_outBuffer packed{output.data(), output.size(), 0};
            std::size_t left =
                ZSTD_compressStream2(context.get(), &packed, &chunk, last ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(left)) return false;
            if (std::fwrite(output.data(), 1, packed.pos, out) != packed.pos) return false;
            done = last ? left == 0 : chunk.pos == chunk.size;
        }
        if (last) return true;
    }
}

}  // namespace

bool compress_file(const std::filesystem::path& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return false;
    File in(platform::open_file(file, "rb"));
    if (!in) return false;
    auto target = file;
    target += ".zst";
    File out(platform::open_file(target, "wb"));
    if (!out) return false;
    bool written = compress_stream(in.get(), out.get(), size);
    written = std::fflush(out.get()) == 0 && written;
    written = std::fclose(out.release()) == 0 && written;
    if (!written) {
        std::filesystem::remove(target, ec);
        return false;
    }
    std::filesystem::remove(file, ec);
    return true;
}

std::size_t delete_finished_before(const std::filesystem::path& dir, std::chrono::system_clock::time_point cutoff) {
    static const std::regex finished_name(R"(log\.\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d(\.\d+)?(\.zst)?)");
    std::size_t deleted = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec) || !std::regex_match(it->path().filename().string(), finished_name)) continue;
        auto written = it->last_write_time(file_ec);
        if (file_ec || std::chrono::file_clock::to_sys(written) >= cutoff) continue;
        if (std::filesystem::remove(it->path(), file_ec)) ++deleted;
    }
    return deleted;
}

void init(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::lock_guard lock(registry_mutex);
    auto file = std::make_shared<RotatingZstdSink>(dir);
    file_sink = file;
    sinks = {std::make_shared<BatchingSink>(std::move(file))};
    spdlog::drop_all();
}

void keep_finished_for(std::optional<std::chrono::seconds> keep) {
    std::shared_ptr<RotatingZstdSink> file;
    {
        std::lock_guard lock(registry_mutex);
        file = file_sink.lock();
    }
    if (file) file->keep_for(keep);
}

std::shared_ptr<spdlog::logger> get(std::string_view target) {
    std::string name(target);
    if (auto logger = spdlog::get(name)) return logger;
    std::lock_guard lock(registry_mutex);
    if (auto logger = spdlog::get(name)) return logger;
    std::shared_ptr<spdlog::logger> logger;
    if (!sinks.empty()) {
        logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
    } else {
        logger = std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        logger->set_formatter(make_formatter());
    }
    logger->set_level(spdlog::level::info);
    spdlog::register_logger(logger);
    return logger;
}

void shutdown() {
    {
        std::lock_guard lock(registry_mutex);
        spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
    }
    spdlog::shutdown();
    std::lock_guard lock(registry_mutex);
    sinks.clear();
}

}  // namespace tessaro::log
