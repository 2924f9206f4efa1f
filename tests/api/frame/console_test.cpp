// What the service says on standard error at start, --check-config, and the options that answer
// without serving and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "../https_certificates.hpp"
#include "../support.hpp"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

std::string config_text(unsigned short port, std::string_view members = ",\"token\":\"test-token\"") {
    return "{\"db_driver_name\":null,\"db_ip\":\"db\",\"db_port\":\"5000\",\"db_name\":\"x\",\"db_user\":\"u\","
           "\"db_pw\":\"p\",\"rest_ip\":\"127.0.0.1\",\"rest_port\":\"" +
           std::to_string(port) + "\"" + std::string(members) + "}";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits until the service's standard error holds `count` lines.
std::vector<std::string> console_lines(const Service& service, std::size_t count) {
    for (int i = 0; i < 500; ++i) {
        auto lines = lines_of(read_file(service.dir() / "output.txt"));
        if (lines.size() >= count) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines_of(read_file(service.dir() / "output.txt"));
}

// Every file below `dir` with its content: what a run left behind.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? read_file(entry.path()) : "<dir>";
    return files;
}

TEST(Console, StartSaysVersionAddressProtocolAndAdminAddress) {
    unsigned short port = free_port();
    unsigned short admin = free_port();
    Service service(Service::Options{
        .config = config_text(
            port, ",\"token\":\"test-token\",\"admin_address\":\"127.0.0.1:" + std::to_string(admin) + "\""),
        .sandbox = false,
        .wait_listening = false});
    auto lines = console_lines(service, 3);
    ASSERT_EQ(lines.size(), 3u) << read_file(service.dir() / "output.txt");
    // The Windows program says its directory as Windows names it (backslashes escaped, as every
    // console line escapes them).
    std::string directory =
        windows_program() ? windows_form(fs::canonical(service.dir())) : fs::canonical(service.dir()).string();
    if (windows_program()) directory = std::regex_replace(directory, std::regex(R"(\\)"), R"(\\)");
    EXPECT_EQ(lines[0], "tessaro 1.14.0 in " + directory);
    EXPECT_EQ(lines[1], "admin address http://127.0.0.1:" + std::to_string(admin) +
                            " (plain HTTP, no token: /live, /ready, /metrics)");
    EXPECT_EQ(lines[2],
              "serving plain HTTP on http://127.0.0.1:" + std::to_string(port) + " (HTTP/1.1, HTTP/2): no cert.pem");
    // Said once the socket is bound: the address answers by then.
    EXPECT_EQ(
        request(Call{"GET", "http://127.0.0.1:" + std::to_string(port) + "/version", std::nullopt, {}, "test-token"})
            .status,
        200);
}

TEST(Console, HttpsLineNamesTheCertificateAndPlainHttpSaysWhy) {
    TestCa ca;
    auto files = ca.issue(42);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string line;  // a regular expression for the serving line, PORT standing for the port
    };
    const Case cases[] = {
        {"usable files", files.files(),
         R"(serving HTTPS on https://127\.0\.0\.1:PORT \(HTTP/1\.1, HTTP/2\), certificate cert\.pem subject CN=[^,]+,O=Test, expires \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)"},
        {"no key",
         {{"cert.pem", files.cert}},
         R"(serving plain HTTP on http://127\.0\.0\.1:PORT \(HTTP/1\.1, HTTP/2\): no key\.pem)"},
        {"a key of another certificate",
         {{"cert.pem", files.cert}, {"key.pem", unrelated_key_pem()}},
         R"(serving plain HTTP on http://127\.0\.0\.1:PORT \(HTTP/1\.1, HTTP/2\): key\.pem does not fit cert\.pem)"},
        {"an encrypted key",
         {{"cert.pem", files.cert}, {"key.pem", encrypted_key_pem(files.key)}},
         R"(serving plain HTTP on .*: key\.pem holds no usable private key \(an encrypted key cannot be used\))"},
        {"no certificate in cert.pem",
         {{"cert.pem", "not a certificate\n"}, {"key.pem", files.key}},
         R"(serving plain HTTP on .*: cert\.pem holds no usable certificate chain)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned short port = free_port();
        Service service(
            Service::Options{.config = config_text(port), .sandbox = false, .wait_listening = false, .files = c.files});
        auto lines = console_lines(service, 3);
        ASSERT_EQ(lines.size(), 3u) << read_file(service.dir() / "output.txt");
        auto pattern = std::regex_replace(c.line, std::regex("PORT"), std::to_string(port));
        EXPECT_TRUE(std::regex_match(lines[2], std::regex(pattern))) << lines[2];
        EXPECT_TRUE(service.wait_for_log(lines[2])) << "the log has the line too";
    }
}

// (The warning for an unparsable config.json, whose service serves on the default port, is checked
// with the other start on the defaults in startup_test.cpp.)
TEST(Console, AGeneratedTokenIsAWarningLine) {
    unsigned short port = free_port();
    Service service(Service::Options{.config = config_text(port, ""), .sandbox = false, .wait_listening = false});
    auto lines = console_lines(service, 4);
    ASSERT_EQ(lines.size(), 4u) << read_file(service.dir() / "output.txt");
    EXPECT_EQ(lines[2],
              "warning: config.json has no token: a new one is written to config.json (clients must be given it)");
    EXPECT_TRUE(lines[3].starts_with("serving plain HTTP on ")) << lines[3];
    EXPECT_TRUE(service.wait_for_log("WARN tessaro: config.json has no token: a new one is written"));
}

TEST(CheckConfig, SaysWhatAStartWouldDoAndWhatIsWrong) {
    TestCa ca;
    auto files = ca.issue(7);
    const std::string usable = config_text(8443);
    struct Case {
        const char* what;
        std::optional<std::string> config;  // none: no config.json
        std::vector<std::pair<std::string, std::string>> files;
        int status;
        std::string said;  // a line of the output
    };
    const Case cases[] = {
        {"usable, plain HTTP",
         usable,
         {},
         0,
         "would serve plain HTTP on http://127.0.0.1:8443: no cert.pem and key.pem"},
        {"usable, HTTPS", usable, files.files(), 0,
         "would serve HTTPS on https://127.0.0.1:8443, certificate cert.pem subject CN="},
        {"usable with every extra",
         config_text(8443,
                     ",\"token\":\"t\",\"admin_address\":\"[::1]:9000\",\"log_keep_days\":\"30\","
                     "\"acme_challenge_port\":\"5002\""),
         {},
         0,
         "finished log files are kept 30 days"},
        {"no token: usable, with a warning",
         config_text(8443, ""),
         {},
         0,
         "warning: config.json has no token: a start writes a new one to it (clients must be given it)"},
        {"no config.json", std::nullopt, {}, 1, "config.json: not found in "},
        {"not valid",
         config_text(8443, ",\"token\":1"),
         {},
         1,
         "config.json: invalid type: integer `1`, expected a string at line 1 column "},
        {"not UTF-8",
         "{\"db_ip\":\"\xff\"}",
         {},
         1,
         "config.json: Failed to read config: stream did not contain valid UTF-8"},
        {"a port a start refuses",
         config_text(8443).replace(config_text(8443).find("\"8443\""), 6, "\"84x\""),
         {},
         1,
         "Invalid rest_port \"84x\": not a port number (0 to 65535)"},
        {"an admin address a start refuses",
         config_text(8443, ",\"token\":\"t\",\"admin_address\":\"localhost:1\""),
         {},
         1,
         "Invalid admin_address \"localhost:1\": not an IPv4 address (IP:port, or [IPv6 address]:port)"},
        {"log_keep_days not a number of days",
         config_text(8443, ",\"token\":\"t\",\"log_keep_days\":\"0\""),
         {},
         1,
         "log_keep_days must be a whole number of days from 1 to 36500, not \"0\""},
        {"a driver file that is not there",
         "{\"db_driver_name\":\"/nonexistent/driver.so\"," + usable.substr(usable.find(',') + 1),
         {},
         1,
         "db_driver_name: no file /nonexistent/driver.so"},
        {"certificate files a start would pass over",
         usable,
         {{"cert.pem", files.cert}, {"key.pem", unrelated_key_pem()}},
         1,
         "cert.pem, key.pem: key.pem does not fit cert.pem: a start would serve plain HTTP"},
    };
    TempDir out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.config) write_file(dir.path / "config.json", *c.config);
        for (const auto& [name, content] : c.files) write_file(dir.path / name, content);
        auto before = contents(dir.path);
        auto run = run_program(dir.path, {"--check-config"}, out.path / "output.txt");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("config.json is usable") != std::string::npos, c.status == 0) << run.output;
        EXPECT_EQ(contents(dir.path), before) << "nothing written";
    }
}

}  // namespace
}  // namespace tessaro::test
