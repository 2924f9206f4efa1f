// The log as an admin reads it: one line per event, a line per answered request, finished files
// that age out after log_keep_days.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "../support.hpp"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::regex event_line(
    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (TRACE|DEBUG| INFO| WARN|ERROR) tessaro(::[a-z_]+)*: .*)");

TEST(LogLines, EachAnsweredRequestHasALineWithoutTokenQueryOrBody) {
    Service service;
    struct Case {
        const char* what;
        Call call;
        std::string line;  // the line's text after the target, DURATION for the time taken
    };
    const Case cases[] = {
        {"answered, HTTP/1.1",
         {"GET", service.url("/version"), std::nullopt, {}, "test-token", CURL_HTTP_VERSION_1_1},
         "GET /version 200 bytes=47 duration=DURATION protocol=HTTP/1.1"},
        {"answered, HTTP/2 without TLS, the query left out",
         {"GET",
          service.url("/version?customer=Hausmann"),
          std::nullopt,
          {},
          "test-token",
          CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE},
         "GET /version 200 bytes=47 duration=DURATION protocol=HTTP/2"},
        {"a wrong token: the line, never the token",
         {"POST",
          service.url("/login"),
          R"({"username":"mmueller","password":"Sommer2024","branch":1})",
          {},
          "wrong-secret-token"},
         "POST /login 401 bytes=64 duration=DURATION protocol=HTTP/1.1"},
        {"the body never",
         {"POST",
          service.url("/login"),
          R"({"username":"mmueller","password":"Sommer2024","branch":1})",
          {},
          "test-token"},
         "POST /login 200 bytes="},
        {"no token at all", {"GET", service.url("/version")}, "GET /version 400 bytes="},
        {"an unknown path",
         {"POST", service.url("/nowhere"), "x", {}, "test-token"},
         "POST /nowhere 404 bytes=0 duration=DURATION protocol=HTTP/1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto before = lines_of(service.log()).size();
        auto reply = request(c.call);
        ASSERT_NE(reply.status, 0);
        ASSERT_TRUE(service.wait_for_log("INFO tessaro::request: ", static_cast<int>(&c - cases) + 1));
        auto lines = lines_of(service.log());
        std::vector<std::string> requests;
        for (auto i = before; i < lines.size(); ++i)
            if (lines[i].find(" INFO tessaro::request: ") != std::string::npos) requests.push_back(lines[i]);
        ASSERT_EQ(requests.size(), 1u) << service.log();
        auto text = requests[0].substr(requests[0].find("tessaro::request: ") + 18);
        auto pattern = std::regex_replace(std::regex_replace(c.line, std::regex(R"([.?*+()])"), R"(\$&)"),
                                          std::regex("DURATION"), R"(\d+\.\d{3}ms)");
        EXPECT_TRUE(std::regex_search(text, std::regex("^" + pattern))) << text;
        std::smatch bytes;
        ASSERT_TRUE(std::regex_search(text, bytes, std::regex(R"( bytes=(\d+) )")));
        EXPECT_EQ(bytes[1], std::to_string(reply.body.size())) << "bytes: the answer's body";
    }
    auto log = service.log();
    for (auto secret : {"test-token", "wrong-secret-token", "Sommer2024", "Hausmann"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log:\n" << log;
}

TEST(LogLines, AStatementWithLineBreaksIsOneLine) {
    Service service;
    auto reply = post(service, "/execute_query", "SELECT 1,\n\t'zwei'\r\n  ,3");
    ASSERT_EQ(reply.status, 200) << reply.body;
    ASSERT_TRUE(service.wait_for_log("INFO tessaro::request: POST /execute_query 200"));
    auto log = service.log();
    EXPECT_NE(log.find("INFO tessaro::sql: SQL: SELECT 1,\\n\\t'zwei'\\r\\n  ,3\n"), std::string::npos) << log;
    for (const auto& line : lines_of(log)) EXPECT_TRUE(std::regex_match(line, event_line)) << line;
}

// A finished log file last written `days` ago.
void finished_file(const fs::path& dir, const std::string& name, int days) {
    fs::create_directories(dir / "logs");
    write_file(dir / "logs" / name, "2026-01-01T00:00:00.000000Z  INFO tessaro: STARTING SERVER\n");
    fs::last_write_time(dir / "logs" / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
}

TEST(LogLines, FinishedFilesOlderThanLogKeepDaysGoAtStart) {
    for (std::optional<std::string> keep : {std::optional<std::string>("7"), std::optional<std::string>()}) {
        SCOPED_TRACE(keep.value_or("absent"));
        Service service(Service::Options{.config_members = keep ? "\"log_keep_days\":\"" + *keep + "\"" : "",
                                         .sandbox = false,
                                         .prepare = [](const fs::path& dir) {
                                             finished_file(dir, "log.2026-01-01T00-00-00.zst", 8);
                                             finished_file(dir, "log.2026-01-02T00-00-00", 30);
                                             finished_file(dir, "log.2026-01-08T00-00-00.zst", 6);
                                             finished_file(dir, "admin-notes", 30);
                                         }});
        auto logs = service.dir() / "logs";
        EXPECT_EQ(fs::exists(logs / "log.2026-01-01T00-00-00.zst"), !keep);
        EXPECT_EQ(fs::exists(logs / "log.2026-01-02T00-00-00"), !keep);
        EXPECT_TRUE(fs::exists(logs / "log.2026-01-08T00-00-00.zst"));
        EXPECT_TRUE(fs::exists(logs / "admin-notes"));
        // Written back only when set.
        auto config = read_file(service.dir() / "config.json");
        EXPECT_EQ(config.find("\n  \"log_keep_days\": \"7\"\n}") != std::string::npos, keep.has_value()) << config;
        EXPECT_EQ(config.find("log_keep_days") != std::string::npos, keep.has_value()) << config;
    }
}

TEST(LogLines, AnUnusableLogKeepDaysStopsTheStart) {
    for (std::string keep : {"0", "-1", "7d", "", "36501"}) {
        SCOPED_TRACE(keep);
        Service service(Service::Options{
            .config_members = "\"log_keep_days\":\"" + keep + "\"", .sandbox = false, .wait_listening = false});
        auto status = service.wait_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_NE(*status, 0);
        EXPECT_NE(read_file(service.dir() / "output.txt")
                      .find("log_keep_days must be a whole number of days from 1 to 36500, not \"" + keep + "\""),
                  std::string::npos)
            << read_file(service.dir() / "output.txt");
    }
}

}  // namespace
}  // namespace tessaro::test
