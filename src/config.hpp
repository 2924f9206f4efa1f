// The service configuration, kept in config.json in the working directory.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro {

struct ApiConfig {
    std::optional<std::string> db_driver_name;
    std::string db_ip;
    std::string db_port;
    std::string db_name;
    std::string db_user;
    std::string db_pw;
    std::string rest_ip;
    std::string rest_port;
    std::string token;
    // Optional extra settings, written back only when set.
    std::optional<std::string> acme_account_key;
    // The directory URL of the ACME certificate authority; absent: default_acme_directory_url.
    std::optional<std::string> acme_directory_url;
    // The port of the temporary ACME challenge server, decimal text; absent: "80" (tests set it).
    std::optional<std::string> acme_challenge_port;
    // The admin's address for /live, /ready and /metrics ("127.0.0.1:8081", "[::1]:8081");
    // absent: no admin listener.
    std::optional<std::string> admin_address;
    // Idle database connections kept for reuse, decimal text; absent or "0": every statement and
    // session connects and disconnects on its own.
    std::optional<std::string> db_keep_connections;
    // Seconds a kept connection may stay idle before it is closed, decimal text; absent: "60".
    std::optional<std::string> db_keep_seconds;
};
// Loading and saving follow this description: the members in this order are the file's.
TESSARO_RECORD(ApiConfig,
               (db_driver_name, db_ip, db_port, db_name, db_user, db_pw, rest_ip, rest_port, token, acme_account_key,
                acme_directory_url, acme_challenge_port, admin_address, db_keep_connections, db_keep_seconds))

// The production directory of Let's Encrypt.
inline constexpr const char* default_acme_directory_url = "https://acme-v02.api.letsencrypt.org/directory";
inline constexpr const char* default_acme_challenge_port = "80";

inline constexpr const char* config_file = "config.json";

// The built-in defaults, with a fresh random token.
ApiConfig default_config();

// 64 characters drawn uniformly from A-Z, a-z and 0-9 by the platform's CSPRNG.
std::string random_token();

// Reads config.json afresh: defaults when it is missing or unparsable; an error only when
// the file exists but cannot be read as UTF-8 text.
[[nodiscard]] Result<ApiConfig> load_config(const std::filesystem::path& file = config_file);

// The configuration loaded once per process, at first use.
const ApiConfig& service_config();

// Writes the configuration as two-space indented JSON, owner-only permissions.
[[nodiscard]] Result<void> save_config(const ApiConfig& config, const std::filesystem::path& file = config_file);

}  // namespace tessaro
