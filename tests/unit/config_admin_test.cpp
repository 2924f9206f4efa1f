// The optional admin address of config.json: read when present, written back only when set, and
// read as one "IP:port" text.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "config.hpp"
#include "config_dir.hpp"
#include "server_address.hpp"

namespace tessaro {
namespace {

using AdminConfigTest = ConfigDir;

// A file as the service writes it, without and with the admin address.
constexpr const char* written =
    "{\n  \"db_driver_name\": null,\n  \"db_ip\": \"h\",\n  \"db_port\": \"1\",\n"
    "  \"db_name\": \"n\",\n  \"db_user\": \"u\",\n  \"db_pw\": \"p\",\n"
    "  \"rest_ip\": \"127.0.0.1\",\n  \"rest_port\": \"8080\",\n  \"token\": \"t\"";

TEST_F(AdminConfigTest, FilesWithoutTheAddressStayByteIdentical) {
    for (std::string text :
         {std::string(written) + "\n}", std::string(written) + ",\n  \"acme_challenge_port\": \"5002\"\n}"}) {
        SCOPED_TRACE(text);
        write(dir / "config.json", text);
        auto config = load_config(dir / "config.json");
        ASSERT_TRUE(config);
        EXPECT_FALSE(config->admin_address);
        ASSERT_TRUE(save_config(*config, dir / "config.json"));
        EXPECT_EQ(read(dir / "config.json"), text);
    }
    EXPECT_FALSE(default_config().admin_address);
}

TEST_F(AdminConfigTest, TheAddressIsReadAndWrittenBackLast) {
    std::string text =
        std::string(written) + ",\n  \"acme_challenge_port\": \"5002\",\n  \"admin_address\": \"127.0.0.1:8081\"\n}";
    write(dir / "config.json", text);
    auto config = load_config(dir / "config.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->admin_address, "127.0.0.1:8081");
    ASSERT_TRUE(save_config(*config, dir / "saved.json"));
    EXPECT_EQ(read(dir / "saved.json"), text);

    // Not a string: the file as a whole is not a valid configuration (the defaults apply).
    write(dir / "config.json", std::string(written) + ",\n  \"admin_address\": 8081\n}");
    auto number = load_config(dir / "config.json");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->db_ip, "localhost");
    EXPECT_FALSE(number->admin_address);
}

TEST(ListenAddress, ReadsIpAndPortFromOneText) {
    const struct {
        const char* text;
        const char* endpoint;  // empty: invalid
    } cases[] = {
        {"127.0.0.1:8081", "127.0.0.1:8081"},
        {"0.0.0.0:0", "0.0.0.0:0"},
        {"10.1.2.3:+65535", "10.1.2.3:65535"},
        {"[::1]:8081", "[::1]:8081"},
        {"[::]:9", "[::]:9"},
        {"127.0.0.1", ""},
        {"127.0.0.1:", ""},
        {"127.0.0.1:65536", ""},
        {"127.0.0.1:80a", ""},
        {"127.0.0.1:-1", ""},
        {"localhost:8081", ""},
        {":8081", ""},
        {"::1:8081", ""},
        {"[::1]8081", ""},
        {"[::1]:", ""},
        {"[127.0.0.1]:8081", ""},
        {"[::1:8081", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto endpoint = parse_listen_address(c.text, "admin_address");
        if (*c.endpoint == '\0') {
            ASSERT_FALSE(endpoint);
            EXPECT_TRUE(endpoint.error().text.starts_with("Invalid admin_address \"" + std::string(c.text) + "\": "))
                << endpoint.error().text;
            continue;
        }
        ASSERT_TRUE(endpoint) << endpoint.error().text;
        std::ostringstream text;
        text << *endpoint;
        EXPECT_EQ(text.str(), c.endpoint);
    }
}

}  // namespace
}  // namespace tessaro
