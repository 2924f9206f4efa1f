// The optional origins of browser apps in config.json: read when present, written back (on one
// line, last) only when set; a file without them stays as it was.
#include <gtest/gtest.h>

#include "config.hpp"
#include "config_dir.hpp"

namespace tessaro {
namespace {

using CorsConfigTest = ConfigDir;

constexpr const char* written =
    "{\n  \"db_driver_name\": null,\n  \"db_ip\": \"h\",\n  \"db_port\": \"1\",\n"
    "  \"db_name\": \"n\",\n  \"db_user\": \"u\",\n  \"db_pw\": \"p\",\n"
    "  \"rest_ip\": \"127.0.0.1\",\n  \"rest_port\": \"8080\",\n  \"token\": \"t\"";

TEST_F(CorsConfigTest, OriginsAreReadAndWrittenBackOnlyWhenSet) {
    const struct {
        std::string text;
        std::optional<std::vector<std::string>> origins;
    } cases[] = {
        {std::string(written) + "\n}", std::nullopt},
        {std::string(written) + ",\n  \"admin_address\": \"127.0.0.1:8081\"\n}", std::nullopt},
        {std::string(written) + ",\n  \"cors_origins\": [\"https://app.example.org\",\"http://127.0.0.1:5173\"]\n}",
         std::vector<std::string>{"https://app.example.org", "http://127.0.0.1:5173"}},
        {std::string(written) + ",\n  \"cors_origins\": []\n}", std::vector<std::string>{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(dir / "config.json", c.text);
        auto config = load_config(dir / "config.json");
        ASSERT_TRUE(config);
        EXPECT_EQ(config->cors_origins, c.origins);
        ASSERT_TRUE(save_config(*config, dir / "saved.json"));
        EXPECT_EQ(read(dir / "saved.json"), c.text);
    }
    EXPECT_FALSE(default_config().cors_origins);
}

}  // namespace
}  // namespace tessaro
