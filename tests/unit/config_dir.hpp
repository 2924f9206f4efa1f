// A fixture for configuration-file tests: a temporary directory of its own, and files read and
// written whole.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace tessaro {

class ConfigDir : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string read(const std::filesystem::path& file) const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::filesystem::path& file, std::string_view text) const {
        std::ofstream(file, std::ios::binary) << text;
    }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessaro-config-" + std::to_string(std::random_device()()));
};

}  // namespace tessaro
