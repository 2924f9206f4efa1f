// Process entry and configuration: modes, config.json edge cases, the listening address.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <regex>
#include <thread>

#include "support.hpp"

namespace tessaro::test {
namespace {

// Builds a one-line configuration. A `port_text` that is not empty replaces `port` as written,
// which lets a test use "+8080" or "80a". `token_member` is raw JSON with its leading comma, or
// empty for a file without a token. The member "extra" is one the program does not know.
std::string config_with(unsigned short port, std::string_view port_text, std::string_view token_member) {
    return "{\"db_driver_name\":null,\"db_ip\":\"db\",\"db_port\":\"5000\",\"db_name\":\"x\",\"db_user\":\"u\","
           "\"db_pw\":\"p\",\"rest_ip\":\"127.0.0.1\",\"rest_port\":\"" +
           (port_text.empty() ? std::to_string(port) : std::string(port_text)) + "\"" + std::string(token_member) +
           ",\"extra\":[1,{\"a\":2}]}";
}

TEST(Startup, VersionOption) {
    TempDir dir;
    auto run = run_program(dir.path, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "tessaro 1.14.0\n");
}

// Every file below `dir` with its content: what a run left behind.
std::map<std::string, std::string> contents(const std::filesystem::path& dir) {
    // Paths are relative to `dir`, and directories are entered too, so even an empty directory
    // left behind makes a difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        files[std::filesystem::relative(entry.path(), dir).string()] =
            entry.is_regular_file() ? read_file(entry.path()) : "<dir>";
    return files;
}

TEST(Startup, OptionsThatAnswerWithoutServingWriteNothing) {
    // The program's output goes to a directory of its own; inside the inspected one it would
    // itself count as something written.
    TempDir out;
    for (const auto& option : {"--version", "--help", "--openapi", "--check-config", "--nonsense"}) {
        SCOPED_TRACE(option);
        for (bool with_config : {false, true}) {
            TempDir dir;
            // This file has no token. A serving start would generate one and write it back, so an
            // option that went that far would change the file.
            if (with_config) write_file(dir.path / "config.json", config_with(free_port(), "", ""));
            auto before = contents(dir.path);
            auto run = run_program(dir.path, {option}, out.path / "output.txt");
            EXPECT_EQ(contents(dir.path), before) << run.output;
            // Compared as text: two plain character pointers would compare addresses.
            if (option == std::string_view("--help")) {
                EXPECT_EQ(run.status, 0);
                EXPECT_NE(run.output.find("Without options: serves the interface from the working directory"),
                          std::string::npos)
                    << run.output;
            }
        }
    }
}

TEST(Startup, OnePathAloneLogsTheGermanErrorAndEnds) {
    for (auto option : {"-i", "-o"}) {
        TempDir dir;
        auto run = run_program(dir.path, {option, "file.sql"});
        // The exit status is 0 in spite of the error, so only the log shows that the run was
        // refused.
        EXPECT_EQ(run.status, 0);
        auto log = read_file(dir.path / "logs" / "log");
        EXPECT_NE(log.find("ERROR tessaro: Es müssen sowohl input als auch output angegeben werden"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("STARTING SERVER"), std::string::npos);
        // A start that serves writes its defaults to this file; its absence shows that the run
        // ended before that.
        EXPECT_FALSE(std::filesystem::exists(dir.path / "config.json"));
    }
}

TEST(Startup, UnknownOptionIsRejectedByTheParser) {
    TempDir dir;
    auto run = run_program(dir.path, {"--nonsense"});
    // Unlike a path given alone, which ends with 0, an unknown option must be visible to the
    // caller in the exit status.
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "config.json"));
}

// The nine members in order, two-space indented, no newline at the end.
const std::regex written_config(
    R"re(\{\n  "db_driver_name": (null|"[^"]*"),\n  "db_ip": "([^"]*)",\n  "db_port": "([^"]*)",\n  "db_name": "([^"]*)",\n  "db_user": "([^"]*)",\n  "db_pw": "([^"]*)",\n  "rest_ip": "([^"]*)",\n  "rest_port": "([^"]*)",\n  "token": "([A-Za-z0-9]{64}|test-token)"\n\})re");

TEST(Startup, WithoutConfigListensOnTheDefaultsAndWritesThem) {
    // No configuration is supplied, so the port is the default one and readiness is read from the
    // log. This test and the next need port 8080 free, so they must not run at the same time.
    Service service(Service::Options{.write_config = false, .sandbox = false, .wait_listening = false});
    ASSERT_TRUE(service.wait_for_log("LISTENING ON PORT 8080"));
    auto text = read_file(service.dir() / "config.json");
    std::smatch m;
    // The groups point into `text`, which must stay alive and unchanged while `m` is read.
    ASSERT_TRUE(std::regex_match(text, m, written_config)) << text;
    EXPECT_EQ(m[1], "\"Adaptive Server Enterprise\"");
    EXPECT_EQ(m[2], "localhost");
    EXPECT_EQ(m[3], "5000");
    EXPECT_EQ(m[4], "tarvo97");
    EXPECT_EQ(m[5], "");
    EXPECT_EQ(m[6], "");
    EXPECT_EQ(m[7], "127.0.0.1");
    EXPECT_EQ(m[8], "8080");
    // The pattern also accepts the fixed test token; the length of 64 rules it out and leaves a
    // generated one.
    EXPECT_EQ(m[9].length(), 64);
    // (The Windows program restricts the file by an ACL, which Wine keeps to itself.)
    struct stat st {};
    ASSERT_EQ(::stat((service.dir() / "config.json").c_str(), &st), 0);
    if (!windows_program()) {
        // The mask drops the file type bits and keeps the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600) << "config.json holds the token and the database password";
    }
    auto log = service.log();
    auto starting = log.find("INFO tessaro: STARTING SERVER");
    auto listening = log.find("INFO tessaro: LISTENING ON PORT 8080");
    auto warning = log.find("WARN tessaro: CURRENTLY ONLY HTTP, NO CERTIFICATE FOUND OR CERTIFICATE IS WRONG");
    // A missing line is found at npos, the largest value. The two comparisons and the final check
    // together therefore prove that all three lines are present and in this order.
    EXPECT_LT(starting, listening);
    EXPECT_LT(listening, warning);
    EXPECT_NE(warning, std::string::npos);
}

TEST(Startup, UnparsableConfigIsKeptAndTheDefaultsApply) {
    // Nothing will listen here, since the defaults apply; the number is needed only to recognize
    // it in the error text.
    unsigned short port = free_port();
    // rest_port as a JSON number: the whole file is invalid.
    auto original =
        "{\"db_ip\":\"db\",\"db_port\":\"1\",\"db_name\":\"n\",\"db_user\":\"u\",\"db_pw\":\"p\","
        "\"rest_ip\":\"127.0.0.1\",\"rest_port\":" +
        std::to_string(port) + ",\"token\":\"test-token\"}";
    Service service(Service::Options{.config = original, .sandbox = false, .wait_listening = false});
    ASSERT_TRUE(service.wait_for_log("LISTENING ON PORT 8080"));
    // Kept byte for byte, so the operator can recover the settings from it.
    EXPECT_EQ(read_file(service.dir() / "config.json.invalid"), original);
    std::smatch m;
    auto text = read_file(service.dir() / "config.json");
    ASSERT_TRUE(std::regex_match(text, m, written_config)) << text;
    EXPECT_EQ(m[4], "tarvo97");
    // The token in the rejected file was well formed, yet it is dropped with the rest and a new
    // one takes its place.
    EXPECT_NE(m[9], "test-token");
    EXPECT_NE(service.log().find("WARN tessaro: config.json could not be parsed: kept as config.json.invalid"),
              std::string::npos);
    // Said on the console too, with the reader's reason.
    EXPECT_NE(read_file(service.dir() / "output.txt")
                  .find("\nwarning: config.json could not be parsed: kept as config.json.invalid, the defaults are "
                        "written to config.json, with a new token (clients must be given it): invalid type: integer `" +
                        std::to_string(port) + "`, expected a string at line 1 column "),
              std::string::npos)
        << read_file(service.dir() / "output.txt");
}

TEST(Startup, MissingTokenIsGeneratedAndWrittenBack) {
    unsigned short port = free_port();
    Service service(Service::Options{.config = config_with(port, "", ""), .sandbox = false, .wait_listening = false});
    ASSERT_TRUE(service.wait_for_log("LISTENING ON PORT " + std::to_string(port)));
    auto text = read_file(service.dir() / "config.json");
    // The unknown member stays where it was: after rest_port, the known member before it.
    const std::string extra = ",\n  \"extra\": [1,{\"a\":2}]";
    // The value keeps its compact spelling from the input, while the line around it is indented
    // like the others.
    auto at = text.find(extra);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_TRUE(text.substr(0, at).ends_with("\"rest_port\": \"" + std::to_string(port) + "\"")) << text;
    // The pattern must match the whole text and knows only the nine members, so the extra one is
    // cut out first.
    text.erase(at, extra.size());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, written_config)) << text;
    EXPECT_EQ(m[1], "null") << "a null driver name is written back as null";
    EXPECT_EQ(m[2], "db");
    EXPECT_EQ(m[5], "u");
    EXPECT_EQ(m[6], "p");
    std::string token = m[9];
    ASSERT_EQ(token.size(), 64u);
    auto url = "http://127.0.0.1:" + std::to_string(port) + "/version";
    // Tries up to 100 times with 20 ms between attempts, as the log line alone is not taken as
    // proof that requests are answered. The check after the loop makes the same call again and
    // reports a failure.
    for (int i = 0; i < 100 && request(Call{"GET", url, std::nullopt, {}, token}).status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(request(Call{"GET", url, std::nullopt, {}, token}).status, 200);
    // The token other tests use is refused, so the generated one is really in force.
    EXPECT_EQ(request(Call{"GET", url, std::nullopt, {}, "test-token"}).status, 401);
}

TEST(Startup, PortWithLeadingPlusIsAccepted) {
    unsigned short port = free_port();
    Service service(
        Service::Options{.config = config_with(port, "+" + std::to_string(port), ",\"token\":\"test-token\""),
                         .sandbox = false,
                         .wait_listening = false});
    // The log repeats the port as configured, with its plus sign, while the request below uses the
    // plain number.
    ASSERT_TRUE(service.wait_for_log("LISTENING ON PORT +" + std::to_string(port)));
    auto url = "http://127.0.0.1:" + std::to_string(port) + "/version";
    for (int i = 0; i < 100 && request(Call{"GET", url, std::nullopt, {}, "test-token"}).status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(request(Call{"GET", url, std::nullopt, {}, "test-token"}).status, 200);
}

TEST(Startup, UnusableAddressStopsTheStart) {
    // Each text breaks the number in its own way: stray letters, a negative sign, one above the
    // highest port 65535, hexadecimal, a sign without digits, a doubled sign, and a space on
    // either side.
    for (std::string port : {"80a", "-1", "65536", "0x50", "+", " 80", "++80", "8080 "}) {
        SCOPED_TRACE("port '" + port + "'");
        Service service(Service::Options{
            .config = config_with(0, port, ",\"token\":\"test-token\""), .sandbox = false, .wait_listening = false});
        auto status = service.wait_exit();
        // An empty result means no exit was seen, so the status must not be read then.
        ASSERT_TRUE(status.has_value());
        EXPECT_NE(*status, 0);
        EXPECT_EQ(service.log().find("LISTENING"), std::string::npos);
    }
    auto host_name = config_with(free_port(), "", ",\"token\":\"test-token\"");
    // Replaces the 9 characters of the address by a host name. The port is valid and free, which
    // leaves the name as the reason for the refusal.
    host_name.replace(host_name.find("127.0.0.1"), 9, "localhost");
    Service service(Service::Options{.config = host_name, .sandbox = false, .wait_listening = false});
    auto status = service.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
}

TEST(Startup, TerminationEndsCleanlyWithTheLogFlushed) {
    Service service(Service::Options{.sandbox = false});
    // An answered request first, so that the termination reaches a process that is serving.
    ASSERT_EQ(get(service, "/version").status, 200);
    service.terminate();
    // An empty result does not equal 0, so a process that fails to end fails the test too. The log
    // is read only afterwards, when nothing more can be added to it.
    EXPECT_EQ(service.wait_exit(), 0);
    // Signal 15 is SIGTERM; the Windows program reports the event as Ctrl+C.
    EXPECT_NE(service.log().find(windows_program() ? "INFO tessaro: Ctrl+C received, shutting down"
                                                   : "INFO tessaro: Signal 15 received, shutting down"),
              std::string::npos)
        << service.log();
}

}  // namespace
}  // namespace tessaro::test
