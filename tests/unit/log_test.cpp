// The log file sink: rotation and compression of finished files.
#include <gtest/gtest.h>
#include <zstd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

#include "log.hpp"

namespace {

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogSink, RotationCompressesTheFinishedFileAndStartsAnew) {
    auto dir = std::filesystem::temp_directory_path() / ("tessaro-log-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    {
        auto sink = std::make_shared<tessaro::log::RotatingZstdSink>(dir);
        spdlog::logger logger("tessaro", sink);
        logger.info("first line");
        logger.info("second line");
        sink->rotate();
        logger.info("third line");
        logger.flush();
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
        auto size = ZSTD_getFrameContentSize(packed.data(), packed.size());
        ASSERT_NE(size, ZSTD_CONTENTSIZE_ERROR);
        std::string text(size, '\0');
        ASSERT_EQ(ZSTD_decompress(text.data(), text.size(), packed.data(), packed.size()), size);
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
        EXPECT_TRUE(
            std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  WARN tessaro::sql: careful)")))
            << line;
        std::getline(lines, line);
        EXPECT_TRUE(line.ends_with("ERROR tessaro::sql: broken")) << line;
    }
    std::filesystem::remove_all(dir);
}

// Decompresses a whole zstd file by streaming (the frame need not state its size).
std::string unpack(const std::string& packed) {
    std::string text;
    ZSTD_DCtx* context = ZSTD_createDCtx();
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    std::vector<char> chunk(ZSTD_DStreamOutSize());
    while (in.pos < in.size) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        auto result = ZSTD_decompressStream(context, &out, &in);
        if (ZSTD_isError(result)) break;
        text.append(chunk.data(), out.pos);
    }
    ZSTD_freeDCtx(context);
    return text;
}

class CompressFile : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessaro-zst-" + std::to_string(std::random_device()()));
};

TEST_F(CompressFile, FilesOfManyChunksAndEmptyFilesComeBackWhole) {
    std::mt19937 random(7);
    std::string large;
    while (large.size() < 3 * ZSTD_CStreamInSize() + 123)
        large += "2026-12-15T10:00:00.000000Z  INFO tessaro: line " + std::to_string(random()) + "\n";
    for (const auto& text : {large, std::string()}) {
        SCOPED_TRACE(text.size());
        auto file = dir / "log.day";
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_TRUE(tessaro::log::compress_file(file));
        EXPECT_FALSE(std::filesystem::exists(file)) << "the uncompressed copy is removed";
        auto packed = read(dir / "log.day.zst");
        EXPECT_EQ(unpack(packed), text);
        EXPECT_EQ(ZSTD_getFrameContentSize(packed.data(), packed.size()), text.size());
        if (!text.empty()) {
            EXPECT_LT(packed.size(), text.size() / 2);
        }
        std::filesystem::remove(dir / "log.day.zst");
    }
}

TEST_F(CompressFile, FailureKeepsTheUncompressedFile) {
    auto file = dir / "log.day";
    std::ofstream(file, std::ios::binary) << "a line\n";
    std::filesystem::create_directories(dir / "log.day.zst");  // the target cannot be written
    EXPECT_FALSE(tessaro::log::compress_file(file));
    EXPECT_EQ(read(file), "a line\n");
    EXPECT_FALSE(tessaro::log::compress_file(dir / "missing"));
}

}  // namespace
