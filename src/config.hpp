// The service configuration, kept in config.json in the working directory.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    // How many days finished log files are kept, decimal text, at least 1 (see log_keep_days());
    // absent: every file is kept.
    std::optional<std::string> log_keep_days;
    // The origins of browser apps allowed to call the service ("https://app.example.org", scheme,
    // host and port as the browser sends them in Origin); absent: no CORS answers at all.
    std::optional<std::vector<std::string>> cors_origins;
    // Idle database connections kept for reuse, decimal text; absent or "0": every statement and
    // session connects and disconnects on its own.
    std::optional<std::string> db_keep_connections;
    // Seconds a kept connection may stay idle before it is closed, decimal text; absent: "60".
    std::optional<std::string> db_keep_seconds;
};
// Loading and saving follow this description: the members in this order are the file's.
TESSARO_RECORD(ApiConfig, (db_driver_name, db_ip, db_port, db_name, db_user, db_pw, rest_ip, rest_port, token,
                           acme_account_key, acme_directory_url, acme_challenge_port, admin_address, log_keep_days,
                           cors_origins, db_keep_connections, db_keep_seconds))

// The production directory of Let's Encrypt.
inline constexpr const char* default_acme_directory_url = "https://acme-v02.api.letsencrypt.org/directory";
inline constexpr const char* default_acme_challenge_port = "80";

inline constexpr const char* config_file = "config.json";

// The built-in defaults, with a fresh random token.
ApiConfig default_config();

// 64 characters drawn uniformly from A-Z, a-z and 0-9 by the platform's CSPRNG.
std::string random_token();

// config.json as it was read, with where the configuration came from.
struct ConfigRead {
    ApiConfig config;
    enum class Source {
        file,        // the file's values
        missing,     // no file (or no access): the defaults
        unparsable,  // the file is not a valid configuration: the defaults
    } source = Source::file;
    std::string problem;           // unparsable: the reader's text ("missing field `db_ip` at ...")
    bool token_generated = false;  // the token is a new random one (not the file's)
};

// Reads config.json afresh; an error only when the file exists but cannot be read as UTF-8 text.
[[nodiscard]] Result<ConfigRead> read_config(const std::filesystem::path& file = config_file);

// What a start on this configuration changes for clients, one text each: the defaults in place of
// a missing or unparsable file, a new token.
std::vector<std::string> config_warnings(const ConfigRead& read, const std::filesystem::path& file = config_file);

// Reads config.json afresh: defaults when it is missing or unparsable; an error only when
// the file exists but cannot be read as UTF-8 text.
[[nodiscard]] Result<ApiConfig> load_config(const std::filesystem::path& file = config_file);

// The configuration in force: loaded at first use, and again by reload_service_config().
const ApiConfig& service_config();

// Reads config.json afresh into the configuration in force (a reload). A file that cannot be
// read or parsed changes nothing: the error says why.
[[nodiscard]] Result<void> reload_service_config();

// `log_keep_days` as a duration: nothing when absent (every file is kept); an error when it is not
// a whole number of days from 1 to 36500 (digits only).
[[nodiscard]] Result<std::optional<std::chrono::days>> log_keep_days(const ApiConfig& config);

// Writes the configuration as two-space indented JSON, owner-only permissions. Members of the
// file it replaces that the configuration does not know are kept, in their place. The first save
// of the service configuration says what changes for clients (config_warnings) on standard error
// and in the log, and keeps an unparsable file as config.json.invalid.
[[nodiscard]] Result<void> save_config(const ApiConfig& config, const std::filesystem::path& file = config_file);

}  // namespace tessaro
