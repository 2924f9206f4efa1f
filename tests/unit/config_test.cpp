// config.json: what is written, how it replaces the old file, and how it is read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "config.hpp"
#include "config_dir.hpp"
#include "json/json.hpp"

namespace tessaro {
namespace {

class ConfigFile : public ConfigDir {
protected:
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
    ApiConfig sample() const {
        return ApiConfig{.db_driver_name = std::nullopt,
                         .db_ip = "db \"host\"",
                         .db_port = "5000",
                         .db_name = "name",
                         .db_user = "user",
                         .db_pw = "pw\\",
                         .rest_ip = "127.0.0.1",
                         .rest_port = "8080",
                         .token = "token",
                         .acme_account_key = std::nullopt};
    }
    std::filesystem::path file = dir / "config.json";
};

TEST_F(ConfigFile, SaveReplacesTheFileOwnerOnlyWithNothingLeftBeside) {
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(save_config(sample(), file));
    EXPECT_EQ(read(file),
              "{\n  \"db_driver_name\": null,\n  \"db_ip\": \"db \\\"host\\\"\",\n  \"db_port\": \"5000\",\n"
              "  \"db_name\": \"name\",\n  \"db_user\": \"user\",\n  \"db_pw\": \"pw\\\\\",\n"
              "  \"rest_ip\": \"127.0.0.1\",\n  \"rest_port\": \"8080\",\n  \"token\": \"token\"\n}");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFile, FailedSaveReportsAndLeavesWhatWasThere) {
    // A directory where the file should go: the rename fails, the temporary file goes away.
    std::filesystem::create_directories(file / "inside");
    auto saved = save_config(sample(), file);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().text.starts_with("Failed to write " + file.string() + ": rename: "))
        << saved.error().text;
    EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
    EXPECT_EQ(entries(), std::vector<std::string>{"config.json"});
    // No directory to create the temporary file in.
    auto missing = save_config(sample(), dir / "missing" / "config.json");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text.find(": create: "), std::string::npos) << missing.error().text;
}

// Every member a different value, so that a swap of two shows.
TEST_F(ConfigFile, EveryMemberComesBackAsSaved) {
    for (std::optional<std::string> extra : {std::optional<std::string>(), std::optional<std::string>("key")}) {
        ApiConfig saved{.db_driver_name = "driver",
                        .db_ip = "ip",
                        .db_port = "port",
                        .db_name = "name",
                        .db_user = "user",
                        .db_pw = "pw",
                        .rest_ip = "rest ip",
                        .rest_port = "rest port",
                        .token = "token",
                        .acme_account_key = extra};
        ASSERT_TRUE(save_config(saved, file));
        EXPECT_EQ(read(file).find("acme_account_key") != std::string::npos, extra.has_value()) << read(file);
        auto loaded = load_config(file);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(json::encode(*loaded), json::encode(saved));
    }
}

TEST_F(ConfigFile, AbsentTokenIsGeneratedAndTheRestKept) {
    std::ofstream(file) << R"({"db_ip":"i","db_port":"p","db_name":"n","db_user":"u","db_pw":"w",)"
                        << R"("rest_ip":"r","rest_port":"q"})";
    auto loaded = load_config(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->db_driver_name, std::nullopt);
    EXPECT_EQ(loaded->db_ip + loaded->db_port + loaded->db_name + loaded->db_user + loaded->db_pw + loaded->rest_ip +
                  loaded->rest_port,
              "ipnuwrq");
    EXPECT_EQ(loaded->token.size(), 64u);
}

}  // namespace
}  // namespace tessaro
