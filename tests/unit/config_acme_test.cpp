// The optional ACME settings of config.json: read when present, written back only when set.
#include <gtest/gtest.h>

#include <fstream>

#include "config.hpp"
#include "config_dir.hpp"

namespace tessaro {
namespace {

using ConfigFileTest = ConfigDir;

constexpr const char* base = R"({"db_driver_name":null,"db_ip":"h","db_port":"1","db_name":"n","db_user":"u",)"
                             R"("db_pw":"p","rest_ip":"127.0.0.1","rest_port":"8080","token":"t")";

TEST_F(ConfigFileTest, AcmeSettingsAreReadAndWrittenBackOnlyWhenSet) {
    std::ofstream(dir / "config.json") << base
                                       << R"(,"acme_challenge_port":"5002","acme_directory_url":"https://ca/dir"})";
    auto config = load_config(dir / "config.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->acme_directory_url, "https://ca/dir");
    EXPECT_EQ(config->acme_challenge_port, "5002");
    ASSERT_TRUE(save_config(*config, dir / "saved.json"));
    EXPECT_TRUE(read(dir / "saved.json")
                    .ends_with("  \"token\": \"t\",\n  \"acme_directory_url\": \"https://ca/dir\",\n"
                               "  \"acme_challenge_port\": \"5002\"\n}"))
        << read(dir / "saved.json");

    config->acme_directory_url.reset();
    ASSERT_TRUE(save_config(*config, dir / "saved.json"));
    EXPECT_TRUE(read(dir / "saved.json").ends_with("  \"token\": \"t\",\n  \"acme_challenge_port\": \"5002\"\n}"));

    std::ofstream(dir / "plain.json") << base << "}";
    auto plain = load_config(dir / "plain.json");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->acme_directory_url);
    EXPECT_FALSE(plain->acme_challenge_port);
    ASSERT_TRUE(save_config(*plain, dir / "saved.json"));
    EXPECT_TRUE(read(dir / "saved.json").ends_with("  \"token\": \"t\"\n}")) << read(dir / "saved.json");
}

TEST_F(ConfigFileTest, AnAcmeSettingThatIsNotAStringMakesTheFileUnparsable) {
    std::ofstream(dir / "config.json") << base << R"(,"acme_challenge_port":5002})";
    auto config = load_config(dir / "config.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->db_ip, "localhost") << "the defaults as a whole";
    EXPECT_FALSE(config->acme_challenge_port);
}

}  // namespace
}  // namespace tessaro
