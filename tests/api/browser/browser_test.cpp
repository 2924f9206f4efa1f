// The service in a real browser: Debian's Chromium, driven by Playwright (tests/browser/*.cjs)
// against a service started here. The page at /docs shows every tag of the document and "Try it
// out" reaches the API address; a page on another origin may call the service only when its
// origin is listed in cors_origins.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../support.hpp"
#include "api/route.hpp"

namespace tessaro::test {
namespace {

// Runs tests/browser/<script> with `args`; its exit status and what it printed.
Run run_browser(const std::string& script, const std::vector<std::string>& args) {
    std::string command =
        "cd '" TESSARO_SOURCE_DIR "' && NODE_PATH=tools/openapi/node_modules node tests/browser/" + script;
    for (const auto& arg : args) command += " '" + arg + "'";
    command += " 2>&1";
    Run run{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    run.status = ::pclose(pipe);
    return run;
}

std::string origin(unsigned short port) { return "http://127.0.0.1:" + std::to_string(port); }

// Playwright needs Node.js 20 or later; Debian 12's own is 18.
bool node_runs_playwright() {
    std::string version;
    if (FILE* pipe = ::popen("node --version 2>/dev/null", "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, pipe)) version += buffer;
        ::pclose(pipe);
    }
    return version.size() > 1 && version[0] == 'v' && std::atoi(version.c_str() + 1) >= 20;
}

#define SKIP_WITHOUT_PLAYWRIGHT_NODE() \
    if (!node_runs_playwright()) GTEST_SKIP() << "Playwright needs Node.js 20 or later (Debian 12's is 18)"

TEST(Browser, DocsPageShowsEveryTagAndTriesARouteAtTheApiAddress) {
    SKIP_WITHOUT_PLAYWRIGHT_NODE();
    const unsigned short admin_port = free_port();
    // The page lies on the admin address: the API lets it in as a listed origin.
    Service service(Service::Options{.config_members = "\"admin_address\":\"127.0.0.1:" + std::to_string(admin_port) +
                                                       "\",\"cors_origins\":[\"" + origin(admin_port) + "\"]"});
    std::vector<std::string> args = {origin(admin_port), origin(service.port()), service.token()};
    for (const auto& area : api::area_docs()) args.emplace_back(area.name);
    auto run = run_browser("docs_page.cjs", args);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(Browser, PageOnAnotherOriginIsLetInOnlyWhenListed) {
    SKIP_WITHOUT_PLAYWRIGHT_NODE();
    const unsigned short listed = free_port(), unlisted = free_port();
    Service service(Service::Options{.config_members = "\"cors_origins\":[\"" + origin(listed) + "\"]"});
    auto run = run_browser("cors_page.cjs",
                           {origin(service.port()), service.token(), std::to_string(listed), std::to_string(unlisted)});
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
}  // namespace tessaro::test
