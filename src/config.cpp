#include "config.hpp"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "json/json.hpp"
#include "log.hpp"
#include "utf8.hpp"

namespace tessaro {
namespace {

// The file as it is read: token and db_driver_name may be absent, the other seven are required.
struct ConfigFile {
    std::optional<std::string> db_driver_name;
    std::string db_ip;
    std::string db_port;
    std::string db_name;
    std::string db_user;
    std::string db_pw;
    std::string rest_ip;
    std::string rest_port;
    std::optional<std::string> token;
    std::optional<std::string> acme_account_key;
    std::optional<std::string> acme_directory_url;
    std::optional<std::string> acme_challenge_port;
};
TESSARO_RECORD(ConfigFile, (db_driver_name, db_ip, db_port, db_name, db_user, db_pw, rest_ip, rest_port, token,
                            acme_account_key, acme_directory_url, acme_challenge_port))

struct Loaded {
    ApiConfig config;
    bool unparsable = false;  // the file exists but was not a valid configuration
};

Result<Loaded> load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Loaded{default_config()};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return fail("Failed to read config: " + std::string(std::strerror(errno)));
    std::string text = std::move(buffer).str();
    if (auto reason = utf8_error(text)) return fail("Failed to read config: stream did not contain valid UTF-8");
    auto parsed = json::decode<ConfigFile>(text);
    if (!parsed) return Loaded{default_config(), true};
    auto& f = *parsed;
    return Loaded{ApiConfig{std::move(f.db_driver_name), std::move(f.db_ip), std::move(f.db_port), std::move(f.db_name),
                            std::move(f.db_user), std::move(f.db_pw), std::move(f.rest_ip), std::move(f.rest_port),
                            f.token ? std::move(*f.token) : random_token(), std::move(f.acme_account_key),
                            std::move(f.acme_directory_url), std::move(f.acme_challenge_port)}};
}

// Replaces `file` by `text` as one step: a new file with a unique name in the same directory,
// created owner-only from the start (it holds the API token and the database password), written,
// flushed to disk, then renamed over `file`. A failure at any step leaves `file` as it was.
Result<void> replace_file(const std::filesystem::path& file, std::string_view text) {
    auto failed = [&](const char* step) {
        return fail("Failed to write " + file.string() + ": " + step + ": " + std::strerror(errno));
    };
    auto directory = file.parent_path();
    std::string name = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(name.data());  // O_CREAT | O_EXCL, mode 0600
    if (fd < 0) return failed("create");
    auto abandon = [&](const char* step) {
        auto error = failed(step);
        if (fd >= 0) ::close(fd);
        ::unlink(name.c_str());
        return error;
    };
    for (std::size_t written = 0; written < text.size();) {
        auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return abandon("write");
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return abandon("flush");
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon("close");
    if (::rename(name.c_str(), file.c_str()) != 0) return abandon("rename");
    return {};
}

std::once_flag service_once;
Result<Loaded> service_loaded = Loaded{};
bool invalid_file_kept = false;

}  // namespace

std::string random_token() {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string token;
    token.reserve(64);
    while (token.size() < 64) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();  // no secure randomness: nothing safe to do
        for (unsigned char b : bytes) {
            // 248 = 4 * 62: rejecting larger bytes keeps every character equally likely.
            if (b < 248 && token.size() < 64) token.push_back(alphabet[b % 62]);
        }
    }
    return token;
}

ApiConfig default_config() {
    return ApiConfig{"Adaptive Server Enterprise",
                     "localhost",
                     "5000",
                     "tarvo97",
                     "",
                     "",
                     "127.0.0.1",
                     "8080",
                     random_token(),
                     std::nullopt,
                     std::nullopt,
                     std::nullopt};
}

Result<ApiConfig> load_config(const std::filesystem::path& file) {
    auto loaded = load(file);
    if (!loaded) return std::unexpected(loaded.error());
    return std::move(loaded->config);
}

const ApiConfig& service_config() {
    std::call_once(service_once, [] {
        service_loaded = load(config_file);
        if (!service_loaded) {
            log::get("tessaro")->error("{}", service_loaded.error().text);
            log::shutdown();
            std::fprintf(stderr, "%s\n", service_loaded.error().text.c_str());
            std::exit(1);
        }
    });
    return service_loaded->config;
}

Result<void> save_config(const ApiConfig& config, const std::filesystem::path& file) {
    // A file that could not be parsed is kept beside, so that no setting the admin wrote is lost.
    if (&config == &service_config() && service_loaded->unparsable && !invalid_file_kept) {
        auto kept = file;
        kept += ".invalid";
        std::error_code ec;
        std::filesystem::rename(file, kept, ec);
        if (ec) return fail("Failed to keep " + file.string() + " as " + kept.string() + ": " + ec.message());
        invalid_file_kept = true;
        log::get("tessaro")->warn("{} could not be parsed: kept as {}, the defaults are written to {}", file.string(),
                                  kept.string(), file.string());
    }
    std::string text = "{\n";
    auto member = [&](std::string_view name, const std::optional<std::string>& value, bool last = false) {
        text += "  ";
        json::encode(text, name);
        text += ": ";
        if (value)
            json::encode(text, *value);
        else
            text += "null";
        text += last ? "\n" : ",\n";
    };
    const std::pair<std::string_view, const std::optional<std::string>*> extras[] = {
        {"acme_account_key", &config.acme_account_key},
        {"acme_directory_url", &config.acme_directory_url},
        {"acme_challenge_port", &config.acme_challenge_port}};
    std::size_t extras_set = 0;
    for (const auto& [name, value] : extras) extras_set += value->has_value() ? 1 : 0;
    member("db_driver_name", config.db_driver_name);
    member("db_ip", config.db_ip);
    member("db_port", config.db_port);
    member("db_name", config.db_name);
    member("db_user", config.db_user);
    member("db_pw", config.db_pw);
    member("rest_ip", config.rest_ip);
    member("rest_port", config.rest_port);
    member("token", config.token, extras_set == 0);
    for (const auto& [name, value] : extras)
        if (*value) member(name, *value, --extras_set == 0);
    text += "}";

    return replace_file(file, text);
}

}  // namespace tessaro
