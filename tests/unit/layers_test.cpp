// The layers depend one way: the HTTP server knows nothing of the route table above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

TEST(Layers, HttpIncludesNothingOfApi) {
    const std::regex api_include(R"re(^\s*#\s*include\s*[<"](\.\./)*api/)re");
    std::filesystem::path http = std::filesystem::path(TESSARO_SOURCE_DIR) / "src" / "http";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(http)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            EXPECT_FALSE(std::regex_search(line, api_include))
                << entry.path().string() << ":" << number << ": " << line;
    }
    EXPECT_GT(files, 5);
}

}  // namespace
