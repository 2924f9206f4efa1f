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

// The member names of a written file, in order (one member a line).
std::vector<std::string> member_names(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("  \"")) names.push_back(line.substr(3, line.find("\":") - 3));
    return names;
}

TEST_F(ConfigFile, MembersItDoesNotKnowAreKeptInTheirPlace) {
    struct Case {
        const char* what;
        std::string before;  // the file replaced
        std::vector<std::string> names;
    };
    const std::vector<std::string> known = {"db_driver_name", "db_ip",   "db_port",   "db_name", "db_user",
                                            "db_pw",          "rest_ip", "rest_port", "token"};
    // The known members with each unknown one inserted after the member named first ("": at the start).
    auto with = [&](std::vector<std::pair<std::string, std::string>> inserted) {
        auto names = known;
        for (const auto& [after, name] : inserted) {
            auto at = after.empty() ? names.begin() : std::ranges::find(names, after) + 1;
            names.insert(at, name);
        }
        return names;
    };
    const Case cases[] = {
        {"before every known member: first", R"({"comment":"ours","db_ip":"x"})", with({{"", "comment"}})},
        {"after a known member: right after it", R"({"db_ip":"x","note":1,"rest_port":"1","later":{"a":[1,2]}})",
         with({{"db_ip", "note"}, {"rest_port", "later"}})},
        {"the file's order differs from the written one: after the same member",
         R"({"token":"t","after_token":true,"db_ip":"x","after_ip":null})",
         with({{"db_ip", "after_ip"}, {"token", "after_token"}})},
        {"after an extra the configuration does not write: after the member before it",
         R"({"db_pw":"p","acme_directory_url":null,"x":"y"})", with({{"db_pw", "x"}})},
        {"two in a row keep their order", R"({"rest_ip":"r","b":1,"a":2})", with({{"rest_ip", "b"}, {"b", "a"}})},
        {"not a JSON object: nothing to keep", R"(["db_ip","x"])", known},
        {"not JSON: nothing to keep", R"({"extra":1,)", known},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(file, c.before);
        ASSERT_TRUE(save_config(sample(), file));
        auto text = read(file);
        EXPECT_EQ(member_names(text), c.names) << text;
        // Each value as the file held it.
        if (c.before.find("\"later\"") != std::string::npos) {
            EXPECT_NE(text.find("\n  \"later\": {\"a\":[1,2]},\n"), std::string::npos) << text;
        }
        auto loaded = load_config(file);
        ASSERT_TRUE(loaded) << text;
        EXPECT_EQ(json::encode(*loaded), json::encode(sample())) << "known members are the configuration's";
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
