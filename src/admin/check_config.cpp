#include "admin/check_config.hpp"

#include <filesystem>
#include <string>

#include "config.hpp"
#include "http/tls.hpp"
#include "log.hpp"
#include "server_address.hpp"

namespace tessaro::admin {
namespace {

void say(std::FILE* to, const std::string& text) {
    std::string line = log::escaped(text);
    line += '\n';
    std::fputs(line.c_str(), to);
}

bool present(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec) || ec;  // one that cannot be looked at counts as there
}

}  // namespace

int check_config(std::FILE* out, std::FILE* problems) {
    int status = 0;
    auto wrong = [&](const std::string& text) {
        say(problems, text);
        status = 1;
    };
    auto read = read_config(config_file);
    if (!read) {
        wrong(std::string(config_file) + ": " + read.error().text);
        return 1;
    }
    auto here = std::filesystem::current_path().string();
    switch (read->source) {
        case ConfigRead::Source::missing:
            wrong(std::string(config_file) + ": not found in " + here +
                  ": a start would serve on the defaults, with a new token written to it");
            return 1;
        case ConfigRead::Source::unparsable:
            wrong(std::string(config_file) + ": " + read->problem + ": a start would keep it as " + config_file +
                  ".invalid and serve on the defaults, with a new token");
            return 1;
        case ConfigRead::Source::file:
            break;
    }
    const ApiConfig& config = read->config;
    if (read->token_generated)
        say(out, std::string("warning: ") + config_file + " has no token: a start writes a new one to it " +
                     "(clients must be given it)");

    auto endpoint = parse_server_address(config.rest_ip, config.rest_port);
    if (!endpoint) wrong(endpoint.error().text);
    if (config.admin_address) {
        if (auto admin = parse_listen_address(*config.admin_address, "admin_address"); !admin)
            wrong(admin.error().text);
        else
            say(out, "admin address " + url_of("http", *admin));
    }
    if (auto days = log_keep_days(config); !days)
        wrong(days.error().text);
    else
        say(out, *days ? "finished log files are kept " + std::to_string((*days)->count()) + " days"
                       : std::string("finished log files are kept (log_keep_days is not set)"));
    if (config.acme_challenge_port) {
        if (auto port = parse_server_address("0.0.0.0", *config.acme_challenge_port); !port)
            wrong("Invalid acme_challenge_port \"" + *config.acme_challenge_port +
                  "\": not a port number (0 to 65535)");
    }
    if (config.db_driver_name && config.db_driver_name->starts_with('/') && !present(*config.db_driver_name))
        wrong("db_driver_name: no file " + *config.db_driver_name);

    // The certificate files: none is plain HTTP by choice; files a start would not use are wrong.
    const std::filesystem::path cert = "cert.pem", key = "key.pem";
    if (!present(cert) && !present(key)) {
        if (endpoint) say(out, "would serve plain HTTP on " + url_of("http", *endpoint) + ": no cert.pem and key.pem");
    } else {
        std::string why;
        if (!http::load_tls(cert, key, &why)) {
            wrong("cert.pem, key.pem: " + why + ": a start would serve plain HTTP");
        } else {
            bool expired = false;
            auto certificate = http::describe_certificate(cert, &expired);
            if (expired)
                wrong("cert.pem: the certificate has expired (" + certificate + ")");
            else if (endpoint)
                say(out,
                    "would serve HTTPS on " + url_of("https", *endpoint) + ", certificate cert.pem " + certificate);
        }
    }
    if (status == 0) say(out, std::string(config_file) + " is usable");
    return status;
}

}  // namespace tessaro::admin
