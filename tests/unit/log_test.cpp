// The log file sink: rotation and compression of finished files.
#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

#include "log.hpp"

namespace {

// Opens in binary mode, so compressed bytes and line ends come back unchanged. A file that is
// missing or empty gives an empty string and no error, so either one shows only in the expectation
// that follows.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogSink, RotationCompressesTheFinishedFileAndStartsAnew) {
    // The random suffix keeps this run's directory apart from those of other tests and of runs at
    // the same time.
    auto dir = std::filesystem::temp_directory_path() / ("tessaro-log-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    {
        auto sink = std::make_shared<tessaro::log::RotatingZstdSink>(dir);
        spdlog::logger logger("tessaro", sink);
        logger.info("first line");
        logger.info("second line");
        // The two lines before this call belong to the finished file, and what is logged after it
        // goes to the new "log".
        sink->rotate();
        logger.info("third line");
        logger.flush();
        // The directory is listed only after compression has ended; before that, the uncompressed
        // file could still be there and be counted as a second finished one.
        sink->wait_compressed();

        auto current = read(dir / "log");
        EXPECT_NE(current.find("INFO tessaro: third line"), std::string::npos) << current;
        EXPECT_EQ(current.find("first line"), std::string::npos);

        std::vector<std::filesystem::path> finished;
        for (auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename() != "log") finished.push_back(entry.path());
        ASSERT_EQ(finished.size(), 1u) << "only the compressed file remains beside the current one";
        EXPECT_EQ(finished[0].extension(), ".zst");

        auto packed = read(finished[0]);
        // ZSTD_decompress needs a buffer for the whole text, so its size is taken from the frame
        // header. The error value is a huge number, so it has to be ruled out before it becomes
        // the length of a string.
        auto size = ZSTD_getFrameContentSize(packed.data(), packed.size());
        ASSERT_NE(size, ZSTD_CONTENTSIZE_ERROR);
        std::string text(size, '\0');
        ASSERT_EQ(ZSTD_decompress(text.data(), text.size(), packed.data(), packed.size()), size);
        // The line feed is part of the searched text, which shows that the line was finished
        // before the file was closed for compression.
        EXPECT_NE(text.find("INFO tessaro: first line\n"), std::string::npos) << text;
        EXPECT_NE(text.find("INFO tessaro: second line\n"), std::string::npos);
        EXPECT_EQ(text.find("third"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

TEST(LogSink, LinesCarryUtcTimeLevelTargetAndMessage) {
    auto dir = std::filesystem::temp_directory_path() / ("tessaro-log-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    {
        auto sink = std::make_shared<tessaro::log::RotatingZstdSink>(dir);
        spdlog::logger logger("tessaro::sql", sink);
        logger.warn("careful");
        logger.error("broken");
        logger.flush();
        auto text = read(dir / "log");
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);
        // regex_match has to cover the whole line, so nothing may stand before the time or after
        // the message. The level is padded on the left to five characters: two spaces precede WARN
        // here, while ERROR fills the width.
        EXPECT_TRUE(
            std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  WARN tessaro::sql: careful)")))
            << line;
        std::getline(lines, line);
        EXPECT_TRUE(line.ends_with("ERROR tessaro::sql: broken")) << line;
    }
    std::filesystem::remove_all(dir);
}

// A batch of lines goes to the file in one write, at the flush after it: 40 KB of lines (ten times
// the C library's own buffer of a file) are all still waiting before it.
TEST(LogSink, ABatchOfLinesIsWrittenWholeAtItsFlush) {
    auto dir = std::filesystem::temp_directory_path() / ("tessaro-log-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    {
        auto sink = std::make_shared<tessaro::log::RotatingZstdSink>(dir);
        spdlog::logger logger("tessaro::request", sink);
        logger.info("first");
        logger.flush();
        // Taken after a flush, so the first line is already in the file and any later growth comes
        // from the loop alone.
        const auto before = std::filesystem::file_size(dir / "log");
        for (int i = 0; i < 400; ++i) logger.info("POST /get_rehamittel 200 bytes=1234 duration=0.123ms line {}", i);
        EXPECT_EQ(std::filesystem::file_size(dir / "log"), before);
        logger.flush();
        // Each line takes about 113 bytes with its time, level and target, so 400 of them make
        // about 45 KB, which leaves room above the 40,000 asked for.
        EXPECT_GT(std::filesystem::file_size(dir / "log"), before + 40'000);
        EXPECT_NE(read(dir / "log").find("line 399\n"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

// Decompresses a whole zstd file by streaming (the frame need not state its size).
std::string unpack(const std::string& packed) {
    std::string text;
    ZSTD_DCtx* context = ZSTD_createDCtx();
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    std::vector<char> chunk(ZSTD_DStreamOutSize());
    // zstd advances in.pos by what it consumed and sets out.pos to what it produced, so each round
    // appends only the filled part of the chunk. Empty input skips the loop and gives an empty
    // string.
    while (in.pos < in.size) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        auto result = ZSTD_decompressStream(context, &out, &in);
        // Leaves the loop with the text unpacked so far: broken input then fails the caller's
        // comparison instead of looping on without progress, and the context is still freed.
        if (ZSTD_isError(result)) break;
        text.append(chunk.data(), out.pos);
    }
    ZSTD_freeDCtx(context);
    return text;
}

// GoogleTest builds a new fixture object for each test, so each gets its own random directory name
// before SetUp() creates it. TearDown() also runs after a failed ASSERT, so the directory is
// removed then too.
class CompressFile : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessaro-zst-" + std::to_string(std::random_device()()));
};

TEST_F(CompressFile, FilesOfManyChunksAndEmptyFilesComeBackWhole) {
    // The fixed seed gives the same text on every run, while the numbers keep the lines from being
    // mere repeats of each other.
    std::mt19937 random(7);
    std::string large;
    // A line is at most 59 bytes, so the text ends 123 to 181 bytes past three full input chunks.
    // Code that reads by that chunk size meets several full chunks and then a short last one.
    while (large.size() < 3 * ZSTD_CStreamInSize() + 123)
        large += "2026-12-15T10:00:00.000000Z  INFO tessaro: line " + std::to_string(random()) + "\n";
    for (const auto& text : {large, std::string()}) {
        SCOPED_TRACE(text.size());
        auto file = dir / "log.day";
        // The temporary stream is closed at the end of this statement, so the whole text is in the
        // file before compress_file() opens it.
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_TRUE(tessaro::log::compress_file(file));
        EXPECT_FALSE(std::filesystem::exists(file)) << "the uncompressed copy is removed";
        auto packed = read(dir / "log.day.zst");
        EXPECT_EQ(unpack(packed), text);
        // The frame header has to state the exact size, for the empty file too, where it is 0 and
        // not the value for "unknown".
        EXPECT_EQ(ZSTD_getFrameContentSize(packed.data(), packed.size()), text.size());
        // A frame has a header even when it holds nothing, so an empty text cannot get smaller.
        if (!text.empty()) {
            EXPECT_LT(packed.size(), text.size() / 2);
        }
        // Both rounds use the same names; without this the second would start with the first one's
        // result in place.
        std::filesystem::remove(dir / "log.day.zst");
    }
}

TEST_F(CompressFile, FailureKeepsTheUncompressedFile) {
    auto file = dir / "log.day";
    std::ofstream(file, std::ios::binary) << "a line\n";
    std::filesystem::create_directories(dir / "log.day.zst");  // the target cannot be written
    EXPECT_FALSE(tessaro::log::compress_file(file));
    EXPECT_EQ(read(file), "a line\n");
    // A source that does not exist is reported by the return value as well, not by an exception.
    EXPECT_FALSE(tessaro::log::compress_file(dir / "missing"));
}

}  // namespace

namespace {

// One event is one line, whatever its message holds.
// Escaping looks at eight bytes at a time: a byte to escape is found in every lane of a word, and
// bytes just beside the bounds (0x20, 0x7e, 0x80, 0x5b, 0x5d) are not taken for one.
TEST(LogLine, EveryByteToEscapeIsFoundWhereverItStands) {
    const std::pair<char, std::string> escapes[] = {{'\x01', "\\x01"}, {'\x1f', "\\x1f"}, {'\x7f', "\\x7f"},
                                                    {'\\', "\\\\"},    {'\n', "\\n"},     {'\0', "\\x00"}};
    // These are the direct neighbours of the escaped values: 0x20 follows 0x1f, 0x7e and 0x80
    // enclose 0x7f, and 0x5b and 0x5d enclose the backslash, 0x5c. The text must come back
    // unchanged.
    const std::string plain = "\x20\x7e\x80\x5b\x5d" + std::string(15, 'a');
    EXPECT_EQ(tessaro::log::escaped(plain), plain);
    // Twenty bytes are two words of eight and a rest of four, so the byte stands once in each lane
    // of both words and at each place of the rest. With a line feed at 9, the result is nine
    // letters, \n written as two characters, and ten letters.
    for (std::size_t at = 0; at < 20; ++at) {
        for (const auto& [byte, written] : escapes) {
            std::string text(20, 'a');
            text[at] = byte;
            EXPECT_EQ(tessaro::log::escaped(text), std::string(at, 'a') + written + std::string(19 - at, 'a'))
                << "byte " << static_cast<int>(byte) << " at " << at;
        }
    }
}

TEST(LogLine, ControlCharactersAndLineBreaksAreWrittenEscaped) {
    struct Case {
        std::string message;
        std::string written;
    };
    // Line feed, carriage return and tab have short forms, other control bytes are written as \x
    // and two hex digits. A backslash is doubled, so a logged backslash followed by n cannot be
    // mistaken for an escaped line feed. The message with the NUL gives its length, 27, because a
    // string built from the bare literal would end at that byte.
    const Case cases[] = {
        {"plain text, UTF-8 too: Müller €", "plain text, UTF-8 too: Müller €"},
        {"SELECT a\nFROM t\r\nWHERE\tb = 1", "SELECT a\\nFROM t\\r\\nWHERE\\tb = 1"},
        {std::string("nul \0 bell \a escape \x1b del \x7f", 27), "nul \\x00 bell \\x07 escape \\x1b del \\x7f"},
        {"a backslash \\n stays apart from a line feed", "a backslash \\\\n stays apart from a line feed"},
        {"\n", "\\n"},
        {"", ""},
    };
    auto dir = std::filesystem::temp_directory_path() / ("tessaro-log-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    {
        auto sink = std::make_shared<tessaro::log::RotatingZstdSink>(dir);
        spdlog::logger logger("tessaro::sql", sink);
        for (const auto& c : cases) logger.info("SQL: {}", c.message);
        logger.flush();
        std::istringstream lines(read(dir / "log"));
        std::string line;
        for (const auto& c : cases) {
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_TRUE(line.ends_with(" INFO tessaro::sql: SQL: " + c.written)) << line;
            EXPECT_EQ(tessaro::log::escaped(c.message), c.written);
        }
        // A line break that got through unescaped would leave more lines than cases.
        EXPECT_FALSE(std::getline(lines, line)) << "one line per event: " << line;
    }
    std::filesystem::remove_all(dir);
}

class LogRetention : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A file last written `age` ago.
    void make(const std::string& name, std::chrono::hours age) {
        // The stream is closed before the time is set; a write at a later close would make the
        // file new again.
        std::ofstream(dir / name) << "line\n";
        std::filesystem::last_write_time(dir / name, std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::duration_cast<std::chrono::seconds>(age));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (auto& entry : std::filesystem::directory_iterator(dir)) found.push_back(entry.path().filename().string());
        // The order of a directory listing is unspecified, so the names are sorted to be compared
        // and indexed.
        std::ranges::sort(found);
        return found;
    }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessaro-keep-" + std::to_string(std::random_device()()));
};

TEST_F(LogRetention, FinishedFilesOlderThanTheCutoffGoAndNothingElse) {
    using std::chrono::hours;
    make("log", hours(100));                                               // the current file: stays, however old
    make("log.2026-01-01T00-00-00.zst", hours(49));                        // finished, old: goes
    make("log.2026-01-02T00-00-00.1.zst", hours(49));                      // a second file of the same start: goes
    make("log.2026-01-03T00-00-00", hours(49));                            // uncompressed (compression failed): goes
    make("log.2026-01-04T00-00-00.zst", hours(47));                        // finished, younger: stays
    make("log.2026-01-05T00-00-00.zst.tmp", hours(49));                    // not a finished file's name: stays
    make("notes.txt", hours(49));                                          // the admin's: stays
    std::filesystem::create_directories(dir / "log.2026-01-06T00-00-00");  // a directory: stays
    // The files lie an hour to either side of this cutoff, at 49 and 47 hours, so the time the
    // test itself takes does not matter.
    auto cutoff = std::chrono::system_clock::now() - hours(48);
    EXPECT_EQ(tessaro::log::delete_finished_before(dir, cutoff), 3u);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"log", "log.2026-01-04T00-00-00.zst", "log.2026-01-05T00-00-00.zst.tmp",
                                        "log.2026-01-06T00-00-00", "notes.txt"}));
}

TEST_F(LogRetention, TheSinkDeletesAtOnceAndAfterEachRotation) {
    using std::chrono::hours;
    auto sink = std::make_shared<tessaro::log::RotatingZstdSink>(dir);
    spdlog::logger logger("tessaro", sink);
    make("log.2026-01-01T00-00-00.zst", hours(30 * 24));
    make("log.2026-01-02T00-00-00.zst", hours(10 * 24));
    // Of the two files, 30 and 10 days old, only the first is past the limit of 20 days.
    sink->keep_for(std::chrono::days(20));
    EXPECT_EQ(names(), (std::vector<std::string>{"log", "log.2026-01-02T00-00-00.zst"})) << "at once";
    make("log.2026-01-03T00-00-00.zst", hours(25 * 24));  // a file that aged meanwhile
    logger.info("a line");
    sink->rotate();
    sink->wait_compressed();
    auto after = names();
    // Left are the current file, the 10-day-old one and the one just finished; the 25-day-old one
    // was made after keep_for(), so the rotation had to remove it. The size is asserted because
    // the next lines index the list, where the newest start time sorts last.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1], "log.2026-01-02T00-00-00.zst");
    EXPECT_EQ(std::filesystem::path(after[2]).extension(), ".zst") << "the file just finished stays";
    // Without a limit every file stays.
    sink->keep_for(std::nullopt);
    make("log.2026-01-04T00-00-00.zst", hours(1000 * 24));
    sink->rotate();
    sink->wait_compressed();
    // The current file, the files of 10 and 1000 days, and one from each of the two rotations.
    // Nothing was logged before the second rotation, yet it leaves a file too, and its name must
    // differ from the first even within the same second.
    EXPECT_EQ(names().size(), 5u);
}

}  // namespace
