// The log file sink: rotation and compression of finished files.
#include <gtest/gtest.h>
#include <zstd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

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

}  // namespace
