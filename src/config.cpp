#include "config.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "console.hpp"
#include "json/json.hpp"
#include "json/reader.hpp"
#include "log.hpp"
#include "platform/platform.hpp"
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
    std::optional<std::string> log_keep_days;
    std::optional<std::vector<std::string>> cors_origins;
    std::optional<std::string> db_keep_connections;
    std::optional<std::string> db_keep_seconds;
};
TESSARO_RECORD(ConfigFile, (db_driver_name, db_ip, db_port, db_name, db_user, db_pw, rest_ip, rest_port, token,
                            acme_account_key, acme_directory_url, acme_challenge_port, admin_address, log_keep_days,
                            cors_origins, db_keep_connections, db_keep_seconds))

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

// The members of a JSON object text, each with its value's text as written; nothing when the text
// is not one JSON object.
std::optional<std::vector<std::pair<std::string, std::string>>> object_members(std::string_view text) {
    json::detail::Reader reader(text);
    if (reader.begin_record("ApiConfig") != json::detail::Reader::Form::object) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> members;
    bool first = true;
    for (;;) {
        int next = reader.next_key(first);
        if (next < 0) return std::nullopt;
        if (next == 0) break;
        std::string name(reader.key());
        std::string value;
        if (!reader.member_colon() || !reader.read_raw(value)) return std::nullopt;
        members.emplace_back(std::move(name), std::move(value));
    }
    if (!reader.end_object(true) || !reader.finish()) return std::nullopt;
    return members;
}

bool known_member(std::string_view name) {
    bool known = false;
    boost::mp11::mp_for_each<described<ApiConfig>>(
        [&](auto member) { known = known || json::member_name(decltype(member)::name) == name; });
    return known;
}

// The file's text; nothing when it cannot be opened (missing, no access); an error when it cannot
// be read as UTF-8 text.
Result<std::optional<std::string>> read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::optional<std::string>();
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return fail("Failed to read config: " + std::string(std::strerror(errno)));
    std::string text = std::move(buffer).str();
    if (auto reason = utf8_error(text)) return fail("Failed to read config: stream did not contain valid UTF-8");
    return std::optional<std::string>(std::move(text));
}

// Replaces `file` by `text` as one step: a new file with a unique name in the same directory,
// created owner-only from the start (it holds the API token and the database password), written,
// flushed to disk, then renamed over `file`. A failure at any step leaves `file` as it was.
Result<void> replace_file(const std::filesystem::path& file, std::string_view text) {
    if (auto failed = platform::write_replacing(file, text, true))
        return fail("Failed to write " + platform::text_of(file) + ": " + failed->step + ": " +
                    platform::errno_text(failed->error));
    return {};
}

// The optional extras after `token`: written only when set.
bool extra_member(std::string_view name) {
    bool after_token = false;
    bool extra = false;
    boost::mp11::mp_for_each<described<ApiConfig>>([&](auto member) {
        std::string_view member_name = json::member_name(decltype(member)::name);
        if (member_name == name) extra = after_token;
        if (member_name == "token") after_token = true;
    });
    return extra;
}

std::once_flag service_once;
// The configurations served, the one in force last. Earlier ones stay: an instance that started
// with one may still read it.
std::mutex service_mutex;
std::list<ConfigRead> service_loaded;
bool invalid_file_kept = false;
bool warnings_given = false;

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
                     .log_keep_days = std::nullopt,
                     .cors_origins = std::nullopt,
                     .db_keep_connections = std::nullopt,
                     .db_keep_seconds = std::nullopt};
}

Result<std::optional<std::chrono::days>> log_keep_days(const ApiConfig& config) {
    if (!config.log_keep_days) return std::optional<std::chrono::days>();
    const std::string& text = *config.log_keep_days;
    unsigned days = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || error != std::errc() || end != text.data() + text.size() || days < 1 || days > 36500)
        return fail("log_keep_days must be a whole number of days from 1 to 36500, not \"" + text + "\"");
    return std::optional<std::chrono::days>(days);
}

Result<ConfigRead> read_config(const std::filesystem::path& file) {
    auto text = read_text(file);
    if (!text) return std::unexpected(text.error());
    if (!*text) return ConfigRead{default_config(), ConfigRead::Source::missing, {}, true};
    auto parsed = json::decode<ConfigFile>(**text);
    if (!parsed) return ConfigRead{default_config(), ConfigRead::Source::unparsable, std::move(parsed.error()), true};
    bool generated = !parsed->token;
    return ConfigRead{from_file(std::move(*parsed)), ConfigRead::Source::file, {}, generated};
}

std::vector<std::string> config_warnings(const ConfigRead& read, const std::filesystem::path& file) {
    auto name = file.filename().string();
    switch (read.source) {
        case ConfigRead::Source::missing:
            return {"no " + name + ": the defaults are written to " + name +
                    ", with a new token (clients must be given it)"};
        case ConfigRead::Source::unparsable:
            return {name + " could not be parsed: kept as " + name + ".invalid, the defaults are written to " + name +
                    ", with a new token (clients must be given it): " + read.problem};
        case ConfigRead::Source::file:
            if (read.token_generated)
                return {name + " has no token: a new one is written to " + name + " (clients must be given it)"};
    }
    return {};
}

Result<ApiConfig> load_config(const std::filesystem::path& file) {
    auto loaded = read_config(file);
    if (!loaded) return std::unexpected(loaded.error());
    return std::move(loaded->config);
}

const ApiConfig& service_config() {
    std::call_once(service_once, [] {
        auto loaded = read_config(config_file);
        if (!loaded) {
            log::get("tessaro")->error("{}", loaded.error().text);
            log::shutdown();
            std::fprintf(stderr, "%s\n", loaded.error().text.c_str());
            std::exit(1);
        }
        service_loaded.push_back(std::move(*loaded));
    });
    std::lock_guard lock(service_mutex);
    return service_loaded.back().config;
}

Result<void> reload_service_config() {
    service_config();
    auto loaded = read_config(config_file);
    if (!loaded) return std::unexpected(loaded.error());
    // Defaults (with a new token) would shut every client out: the configuration in force stays.
    if (loaded->source == ConfigRead::Source::unparsable)
        return fail(std::string(config_file) + " could not be parsed: the configuration in force stays");
    if (loaded->source == ConfigRead::Source::missing)
        return fail(std::string(config_file) + " is missing: the configuration in force stays");
    std::lock_guard lock(service_mutex);
    service_loaded.push_back(std::move(*loaded));
    return {};
}

Result<void> save_config(const ApiConfig& config, const std::filesystem::path& file) {
    bool service = &config == &service_config();
    // A file that could not be parsed is kept beside, so that no setting the admin wrote is lost.
    if (service && service_loaded.back().source == ConfigRead::Source::unparsable && !invalid_file_kept) {
        auto kept = file;
        kept += ".invalid";
        std::error_code ec;
        std::filesystem::rename(file, kept, ec);
        if (ec) return fail("Failed to keep " + file.string() + " as " + kept.string() + ": " + ec.message());
        invalid_file_kept = true;
    }
    // What changes for clients (a new token, the defaults) is said once, on the console and in the log.
    if (service && !warnings_given) {
        warnings_given = true;
        for (const auto& warning : config_warnings(service_loaded.back(), file)) {
            log::get("tessaro")->warn("{}", warning);
            console::line("warning: " + warning);
        }
    }

    // Members of the file that the service does not know are written back as they stand, each
    // after the known member it followed in the file (or first, when none came before it).
    std::vector<std::pair<std::string, std::string>> unknown_at_start;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> unknown_after;
    if (auto current = read_text(file); current && *current) {
        if (auto members = object_members(**current)) {
            auto written = [&](std::string_view name) {
                bool is = false;
                boost::mp11::mp_for_each<described<ApiConfig>>([&](auto member) {
                    if (json::member_name(decltype(member)::name) != name) return;
                    const auto& value = config.*decltype(member)::pointer;
                    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>)
                        is = true;
                    else
                        is = value.has_value() || !extra_member(name);
                });
                return is;
            };
            std::string anchor;  // the last known member written before, or empty
            for (auto& [name, value] : *members) {
                if (known_member(name)) {
                    if (written(name)) anchor = name;
                } else if (anchor.empty()) {
                    unknown_at_start.emplace_back(name, std::move(value));
                } else {
                    if (unknown_after.empty() || unknown_after.back().first != anchor)
                        unknown_after.push_back({anchor, {}});
                    unknown_after.back().second.emplace_back(name, std::move(value));
                }
            }
        }
    }

    // One member a line in the order of the description; an absent value is written as null,
    // except for the optional extras after `token`, which are written only when set.
    std::string text = "{";
    bool first = true;
    auto member_line = [&](std::string_view name, std::string_view value_text) {
        text += first ? "\n  " : ",\n  ";
        first = false;
        json::encode(text, name);
        text += ": ";
        text += value_text;
    };
    for (const auto& [name, value] : unknown_at_start) member_line(name, value);
    boost::mp11::mp_for_each<described<ApiConfig>>([&](auto member) {
        const auto& value = config.*decltype(member)::pointer;
        std::string_view name = json::member_name(decltype(member)::name);
        bool present = true;
        if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) present = value.has_value();
        if (extra_member(name) && !present) return;
        std::string encoded;
        if (present)
            json::encode(encoded, value);  // a list on one line
        else
            encoded = "null";
        member_line(name, encoded);
        for (const auto& [anchor, members] : unknown_after)
            if (anchor == name)
                for (const auto& [unknown, unknown_value] : members) member_line(unknown, unknown_value);
    });
    text += "\n}";

    return replace_file(file, text);
}

}  // namespace tessaro
