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
    std::optional<std::string> admin_address;
    std::optional<std::string> db_keep_connections;
    std::optional<std::string> db_keep_seconds;
};
TESSARO_RECORD(ConfigFile,
               (db_driver_name, db_ip, db_port, db_name, db_user, db_pw, rest_ip, rest_port, token, acme_account_key,
                acme_directory_url, acme_challenge_port, admin_address, db_keep_connections, db_keep_seconds))

template <class R>
using described = boost::describe::describe_members<R, boost::describe::mod_public>;

// The file form has exactly the members of ApiConfig, by name and in order (only `token` may be
// absent from the file): one description cannot drift from the other.
template <class A, class B>
constexpr bool same_members() {
    if constexpr (boost::mp11::mp_size<described<A>>::value != boost::mp11::mp_size<described<B>>::value) {
        return false;
    } else {
        bool same = true;
        boost::mp11::mp_for_each<boost::mp11::mp_iota_c<boost::mp11::mp_size<described<A>>::value>>([&](auto i) {
            same = same && std::string_view(boost::mp11::mp_at_c<described<A>, i>::name) ==
                               std::string_view(boost::mp11::mp_at_c<described<B>, i>::name);
        });
        return same;
    }
}
static_assert(same_members<ConfigFile, ApiConfig>(), "ConfigFile must have the members of ApiConfig, in order");

// Each member of the file into the member of the same name (never by position).
ApiConfig from_file(ConfigFile&& file) {
    ApiConfig config;
    boost::mp11::mp_for_each<described<ApiConfig>>([&](auto member) {
        using Member = decltype(member);
        auto& target = config.*Member::pointer;
        boost::mp11::mp_for_each<described<ConfigFile>>([&](auto source) {
            if (std::string_view(decltype(source)::name) != std::string_view(Member::name)) return;
            auto& value = file.*decltype(source)::pointer;
            using Target = std::remove_cvref_t<decltype(target)>;
            using Source = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Target, Source>) {
                target = std::move(value);
            } else if constexpr (std::is_same_v<Source, std::optional<Target>>) {
                target = value ? std::move(*value) : random_token();  // only `token` may be absent
            }
        });
    });
    return config;
}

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
    return Loaded{from_file(std::move(*parsed))};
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
    return ApiConfig{.db_driver_name = "Adaptive Server Enterprise",
                     .db_ip = "localhost",
                     .db_port = "5000",
                     .db_name = "tarvo97",
                     .db_user = "",
                     .db_pw = "",
                     .rest_ip = "127.0.0.1",
                     .rest_port = "8080",
                     .token = random_token(),
                     .acme_account_key = std::nullopt,
                     .acme_directory_url = std::nullopt,
                     .acme_challenge_port = std::nullopt,
                     .admin_address = std::nullopt,
                     .db_keep_connections = std::nullopt,
                     .db_keep_seconds = std::nullopt};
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
    // One member a line in the order of the description; an absent value is written as null,
    // except for the optional extras after `token`, which are written only when set.
    std::string text = "{";
    bool first = true;
    bool extras = false;
    boost::mp11::mp_for_each<described<ApiConfig>>([&](auto member) {
        const auto& value = config.*decltype(member)::pointer;
        std::string_view name = json::member_name(decltype(member)::name);
        const std::string* present = nullptr;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>)
            present = &value;
        else
            present = value ? &*value : nullptr;
        if (extras && !present) return;
        if (name == "token") extras = true;
        text += first ? "\n  " : ",\n  ";
        first = false;
        json::encode(text, name);
        text += ": ";
        if (present)
            json::encode(text, *present);
        else
            text += "null";
    });
    text += "\n}";

    return replace_file(file, text);
}

}  // namespace tessaro
