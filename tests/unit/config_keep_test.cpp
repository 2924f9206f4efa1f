// The optional kept-connection settings of config.json (db_keep_connections, db_keep_seconds):
// read when present, written back only when set, after the other members.
#include <gtest/gtest.h>

#include "config.hpp"
#include "config_dir.hpp"

namespace tessaro {
namespace {

using KeepConfigTest = ConfigDir;

constexpr const char* written =
    "{\n  \"db_driver_name\": null,\n  \"db_ip\": \"h\",\n  \"db_port\": \"1\",\n"
    "  \"db_name\": \"n\",\n  \"db_user\": \"u\",\n  \"db_pw\": \"p\",\n"
    "  \"rest_ip\": \"127.0.0.1\",\n  \"rest_port\": \"8080\",\n  \"token\": \"t\"";

TEST_F(KeepConfigTest, WrittenBackOnlyWhenSet) {
    const std::string cases[] = {
        std::string(written) + "\n}",
        std::string(written) + ",\n  \"db_keep_connections\": \"8\"\n}",
        std::string(written) +
            ",\n  \"admin_address\": \"127.0.0.1:8081\",\n  \"db_keep_connections\": \"8\",\n"
            "  \"db_keep_seconds\": \"30\"\n}",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        write(dir / "config.json", text);
        auto config = load_config(dir / "config.json");
        ASSERT_TRUE(config);
        ASSERT_TRUE(save_config(*config, dir / "config.json"));
        EXPECT_EQ(read(dir / "config.json"), text);
    }
    auto config = load_config(dir / "config.json");
    EXPECT_EQ(config->db_keep_connections, "8");
    EXPECT_EQ(config->db_keep_seconds, "30");
    EXPECT_FALSE(default_config().db_keep_connections);
    EXPECT_FALSE(default_config().db_keep_seconds);
}

TEST_F(KeepConfigTest, ANumberInsteadOfATextMakesTheFileInvalid) {
    write(dir / "config.json", std::string(written) + ",\n  \"db_keep_connections\": 8\n}");
    auto config = load_config(dir / "config.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->db_ip, "localhost");  // the defaults
    EXPECT_FALSE(config->db_keep_connections);
}

}  // namespace
}  // namespace tessaro
