// The admin address over real sockets: /live, /ready following the database file, /metrics read
// by the Prometheus client library's own parser with counts matching the requests made here.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "../support.hpp"

namespace tessaro::test {
namespace {
namespace fs = std::filesystem;

// A service with an admin address on a port of its own.
struct AdminService {
    AdminService() {
        admin_port = free_port();
        service = std::make_unique<Service>(
            Service::Options{.config_members = "\"admin_address\":\"127.0.0.1:" + std::to_string(admin_port) + "\""});
    }
    // Goes to the admin port rather than the service's own, and passes just the method and the
    // URL, so a test that wants to send a token builds its Call by hand. The path is appended as
    // it is and has to begin with a slash.
    Reply admin(std::string method, std::string_view path) const {
        return request(Call{std::move(method), "http://127.0.0.1:" + std::to_string(admin_port) + std::string(path)});
    }
    // Kept beside the service because the tests build URLs and the expected text of config.json
    // from the same number.
    unsigned short admin_port = 0;
    std::unique_ptr<Service> service;
};

// The process serving in `dir` (its working directory).
int process_in(const fs::path& dir) {
    // The cwd links below /proc hold resolved paths, so a directory reached through a symbolic
    // link would never compare equal without this.
    auto wanted = fs::canonical(dir);
    // Entries that are no process, such as /proc/meminfo, have no cwd link, and the links of other
    // users' processes may be unreadable. Both set the error code and are passed over instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code ec;
        auto cwd = fs::read_symlink(entry.path() / "cwd", ec);
        if (!ec && cwd == wanted) return std::stoi(entry.path().filename().string());
    }
    // No process id is negative, so callers tell "not found" by asserting that the result is
    // greater than 0.
    return -1;
}

// The TCP sockets the process listens on.
int listening_sockets(int pid) {
    // The tables read below cover the whole network namespace, not one process. The inodes of the
    // sockets behind the process's own descriptors are therefore collected first and used as the
    // filter.
    std::set<std::string> inodes;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code ec;
        auto target = fs::read_symlink(entry.path(), ec).string();
        // A socket's link reads like "socket:[12345]", 14 characters. Skipping the 8 of the prefix
        // and taking 14 - 9 = 5 leaves "12345", without the closing bracket.
        if (!ec && target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
    }
    int listening = 0;
    // IPv4 and IPv6 sockets are listed in separate tables, so a listener is found whichever family
    // it uses. A table that cannot be opened adds nothing, since the first read fails and the loop
    // does not run.
    for (const char* table : {"tcp", "tcp6"}) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            // The columns are split at white space. The pairs joined by a colon, such as the two
            // queue sizes, count as one word each, which makes the inode the tenth word. The names
            // before it exist mainly to step over their columns.
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            // State 0A is a listening socket. Established connections of the same process also
            // match by inode, so the state has to be tested as well.
            if (state == "0A" && inodes.contains(inode)) ++listening;
        }
    }
    return listening;
}

// The samples of a metrics text as the Prometheus client library's parser reads them:
// "name{label=value,...}" (labels sorted) to value, and each family's type under "TYPE name".
// The parser failing is a test failure.
std::map<std::string, double> parse_metrics(const std::string& text) {
    // The text goes through files because the parser runs in a separate Python process, which gets
    // the path as its argument.
    TempDir dir;
    write_file(dir.path / "metrics.txt", text);
    // The script prints three words a line: a kind, a name and a value. The C++ side reads them
    // back by white space, so a label value containing a space would put the reading out of step.
    // Labels are sorted to give a sample one spelling whatever order the service writes them in.
    write_file(dir.path / "parse.py", R"(import sys
from prometheus_client.parser import text_string_to_metric_families
for family in text_string_to_metric_families(open(sys.argv[1], encoding="utf-8").read()):
    print("TYPE", family.name, family.type)
    for s in family.samples:
        labels = ",".join("%s=%s" % (k, v) for k, v in sorted(s.labels.items()))
        print("SAMPLE", "%s{%s}" % (s.name, labels), repr(float(s.value)))
)");
    // Standard error is joined to the output so that a Python traceback ends up in the failure
    // message below.
    std::string command =
        "/usr/bin/python3 " + (dir.path / "parse.py").string() + " " + (dir.path / "metrics.txt").string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    // When popen fails the pipe is null: the loop is skipped, the status becomes -1 and the
    // expectation below reports it. Otherwise the pipe is read to its end before pclose, which
    // waits for the script and returns its status.
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    int status = pipe ? ::pclose(pipe) : -1;
    // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
    // in a function that returns one.
    EXPECT_EQ(status, 0) << output << "\n" << text;
    std::map<std::string, double> samples;
    std::istringstream lines(output);
    for (std::string kind, name, value; lines >> kind >> name >> value;) {
        // Types are turned into numbers so that they fit the same map as the sample values. The
        // "TYPE " prefix keeps their keys apart from sample keys, and a type other than the three
        // named becomes 0.
        if (kind == "TYPE")
            samples["TYPE " + name] = value == "counter" ? 1 : value == "gauge" ? 2 : value == "histogram" ? 3 : 0;
        else
            samples[name] = std::stod(value);
    }
    return samples;
}

// The table pins the answers by path and method: HEAD has the status of GET but no body, a query
// string does not change the route, other methods on a known path get 405, and a trailing slash
// makes the path unknown.
TEST(AdminAddress, AnswersLiveReadyAndMetricsWithGetAndHeadOnly) {
    AdminService admin;
    const struct {
        const char* method;
        const char* path;
        long status;
        std::string body;  // "*": the start of the body
        // Rows that leave this out expect an empty Allow value, so the header is checked on the
        // 200 and 404 answers too.
        const char* allow = "";
    } cases[] = {
        {"GET", "/live", 200, "live\n"},
        {"HEAD", "/live", 200, ""},
        {"GET", "/live?from=supervisor", 200, "live\n"},
        {"GET", "/ready", 200, "ready\n"},
        {"HEAD", "/ready", 200, ""},
        {"GET", "/metrics", 200, "# HELP tessaro_http_requests_total *"},
        {"POST", "/live", 405, "", "GET,HEAD"},
        {"PUT", "/ready", 405, "", "GET,HEAD"},
        {"DELETE", "/metrics", 405, "", "GET,HEAD"},
        {"GET", "/", 404, ""},
        {"GET", "/live/", 404, ""},
        {"GET", "/version", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto reply = admin.admin(c.method, c.path);
        EXPECT_EQ(reply.status, c.status);
        // The metrics text changes from run to run, so its row pins the beginning alone: the star
        // is cut off and what stands before it must start the body. Other rows must match in full,
        // which for "" means an empty body.
        if (c.body.ends_with('*'))
            EXPECT_TRUE(reply.body.starts_with(c.body.substr(0, c.body.size() - 1))) << reply.body;
        else
            EXPECT_EQ(reply.body, c.body);
        // The content type is checked on successful answers, HEAD included, and /metrics is the
        // one path here with the version parameter of the Prometheus text format.
        if (c.status == 200) {
            EXPECT_EQ(reply.header("content-type"), c.path == std::string_view("/metrics")
                                                        ? "text/plain; version=0.0.4; charset=utf-8"
                                                        : "text/plain; charset=utf-8");
        }
        EXPECT_EQ(reply.header("allow"), c.allow);
    }

    // The admin paths are not the API's, and the API's token opens nothing on the admin address.
    EXPECT_EQ(get(*admin.service, "/live").status, 404);
    // The token is the service's valid one and /version is a route the API does serve, so the 404
    // shows that the route is absent here rather than that access was refused.
    EXPECT_EQ(request(Call{"GET",
                           "http://127.0.0.1:" + std::to_string(admin.admin_port) + "/version",
                           std::nullopt,
                           {},
                           admin.service->token()})
                  .status,
              404);

    // (Under Wine the sockets of a Windows process are its server's descriptors.)
    if (!windows_program()) {
        // The service is found by its working directory, which is its own, so other running
        // processes do not disturb the count.
        int pid = process_in(admin.service->dir());
        ASSERT_GT(pid, 0);
        // One socket for the API and one for the admin address.
        EXPECT_EQ(listening_sockets(pid), 2);
    }
    // Compared with the end of the file, so admin_address has to be the last member, on a line
    // indented by two spaces, with nothing after the closing brace.
    EXPECT_TRUE(read_file(admin.service->dir() / "config.json")
                    .ends_with(",\n  \"admin_address\": \"127.0.0.1:" + std::to_string(admin.admin_port) + "\"\n}"));

    // SIGTERM ends the process cleanly, the admin server with it.
    admin.service->terminate();
    EXPECT_EQ(admin.service->wait_exit(), 0);
}

// The document of the interface, its servers' defaults the running service's addresses, and the
// page on it with its files; other paths below /docs are not there.
TEST(AdminAddress, ServesTheDocumentWithTheServicesAddressesAndThePage) {
    AdminService admin;
    auto document = admin.admin("GET", "/openapi.json");
    EXPECT_EQ(document.status, 200);
    EXPECT_EQ(document.header("content-type"), "application/json");
    // The program prints the document without knowing a running service's ports, so its text
    // carries the defaults 8080 and 8081. Putting the real ports in their place gives the expected
    // body.
    auto printed = run_program(admin.service->dir(), {"--openapi"});
    ASSERT_EQ(printed.status, 0);
    // The same document but for the defaults of the servers' variables.
    auto with_ports = printed.output;
    // Replaces the first occurrence. A text that is not found fails here with its name; the ASSERT
    // leaves this lambda alone, not the test, and needs the lambda to return nothing.
    const auto replace = [&](const std::string& from, const std::string& to) {
        auto at = with_ports.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        with_ports.replace(at, from.size(), to);
    };
    replace("\"default\": \"8080\"", "\"default\": \"" + std::to_string(admin.service->port()) + "\"");
    // The admin port's default can stand in several places, so the search is repeated until none
    // is left. The 17 is the length of "default": "8081" with its quotes, colon and space: 9 + 2 +
    // 6.
    for (std::size_t at; (at = with_ports.find("\"default\": \"8081\"")) != std::string::npos;)
        with_ports.replace(at, 17, "\"default\": \"" + std::to_string(admin.admin_port) + "\"");
    // Compared as text, so a difference in member order or white space between the served and the
    // printed document fails too.
    EXPECT_EQ(document.body, with_ports);

    // The files are recognised by a fragment typical of their content, so the test does not depend
    // on their full text. For the icon it is the letters in the PNG signature.
    const struct {
        const char* path;
        const char* content_type;
        const char* contains;
    } files[] = {
        {"/docs", "text/html; charset=utf-8", "<div id=\"swagger-ui\"></div>"},
        {"/docs/docs.js", "text/javascript; charset=utf-8", "url: \"/openapi.json\""},
        {"/docs/swagger-ui-bundle.js", "text/javascript; charset=utf-8", "SwaggerUIBundle"},
        {"/docs/swagger-ui.css", "text/css; charset=utf-8", ".swagger-ui"},
        {"/docs/favicon-32x32.png", "image/png", "PNG"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        auto reply = admin.admin("GET", f.path);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("content-type"), f.content_type);
        EXPECT_NE(reply.body.find(f.contains), std::string::npos);
    }
    // The page is reachable as /docs and not under a file name as well.
    EXPECT_EQ(admin.admin("GET", "/docs/index.html").status, 404);
    EXPECT_EQ(admin.admin("POST", "/docs").status, 405);
}

TEST(AdminAddress, WithoutItNothingMoreListensAndConfigJsonStaysAsItWas) {
    // Declared outside the block because the text is needed after the first service has been
    // destroyed at the block's end.
    std::string written;
    {
        Service service;
        EXPECT_FALSE(service.log().contains("ADMIN"));
        if (!windows_program()) {
            int pid = process_in(service.dir());
            ASSERT_GT(pid, 0);
            // The API's socket alone, against two when an admin address is set.
            EXPECT_EQ(listening_sockets(pid), 1);
        }
        written = read_file(service.dir() / "config.json");
    }
    EXPECT_FALSE(written.contains("admin_address"));
    // The file the service wrote, served again: written back byte for byte.
    Service again(Service::Options{.config = written, .wait_listening = false});
    // The constructor was told not to wait for the start, so the test does it here. Comparing the
    // file sooner could see the text that was put there instead of what the service wrote back.
    ASSERT_TRUE(again.wait_for_log("LISTENING ON PORT")) << again.log();
    EXPECT_EQ(read_file(again.dir() / "config.json"), written);
}

TEST(AdminAddress, AnAddressThatCannotBeServedEndsTheStart) {
    // A port held here: the admin server cannot bind it.
    int held = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the system for a free one. The number
    // it chose is read back with getsockname below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The socket stays open until the end of the test, so the port is occupied during the whole
    // loop.
    ASSERT_EQ(::listen(held, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is stored in network byte order and has to be converted before it is printed.
    const std::string taken = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // Two addresses are refused for their form and one for being in use. The last expected text
    // stops after the colon and space, leaving the system's reason open.
    const struct {
        std::string address;
        std::string output;
    } cases[] = {
        {"localhost:8081", "Invalid admin_address \"localhost:8081\": not an IPv4 address"},
        {"127.0.0.1:99999", "Invalid admin_address \"127.0.0.1:99999\": not a port number (0 to 65535)"},
        {taken, "Failed to listen on " + taken + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Service service(
            Service::Options{.config_members = "\"admin_address\":\"" + c.address + "\"", .wait_listening = false});
        // The process has to end by itself with status 1; the test sends it no signal.
        EXPECT_EQ(service.wait_exit(), 1);
        EXPECT_TRUE(read_file(service.dir() / "output.txt").contains(c.output))
            << read_file(service.dir() / "output.txt");
        // A bad admin address stops the whole service: the API is not announced as listening
        // either.
        EXPECT_FALSE(service.log().contains("LISTENING ON PORT"));
    }
    ::close(held);
}

// The difference of one sample between two scrapes (absent counts as 0).
double delta(const std::map<std::string, double>& before, const std::map<std::string, double>& after,
             const std::string& sample) {
    // A labelled sample may first appear in a scrape once something was counted under it, so it is
    // looked up with find. Missing before and 3 after gives 3.
    auto value = [&](const std::map<std::string, double>& samples) {
        auto it = samples.find(sample);
        return it == samples.end() ? 0.0 : it->second;
    };
    return value(after) - value(before);
}

TEST(AdminAddress, ReadyFollowsTheDatabaseFile) {
    AdminService admin;
    const fs::path database = admin.service->database();
    // A name in the same directory, so that moving the file there and back is a plain rename
    // within one file system.
    const fs::path kept = database.string() + ".kept";
    // This probe runs a statement too. It comes before the first scrape so that it is not part of
    // the differences below.
    ASSERT_EQ(admin.admin("GET", "/ready").status, 200);
    auto before = parse_metrics(admin.admin("GET", "/metrics").body);

    fs::rename(database, kept);
    auto missing = admin.admin("GET", "/ready");
    EXPECT_EQ(missing.status, 503);
    EXPECT_TRUE(missing.body.contains("database file '" + database.string() + "' does not exist\n")) << missing.body;

    // A file exists again but holds no database, which separates this failure from the missing
    // file above.
    write_file(database, std::string(4096, 'x'));
    auto garbage = admin.admin("GET", "/ready");
    EXPECT_EQ(garbage.status, 503);
    EXPECT_TRUE(garbage.body.starts_with("State: 08001, ")) << garbage.body;
    EXPECT_TRUE(garbage.body.ends_with("file is not a database\n")) << garbage.body;
    EXPECT_EQ(admin.admin("HEAD", "/ready").status, 503);
    EXPECT_EQ(admin.admin("GET", "/live").status, 200) << "alive all the same";
    // Each probe is a statement that failed without running (no connection).
    auto failed = parse_metrics(admin.admin("GET", "/metrics").body);
    // The three are GET with the file missing, then GET and HEAD with the garbage in place. The
    // probe of /live between them adds none.
    EXPECT_EQ(delta(before, failed, "tessaro_sql_statements_total{}"), 3);
    EXPECT_EQ(delta(before, failed, "tessaro_sql_statement_failures_total{}"), 3);
    // The failed probes are counted as statements and as failures but leave no duration, as
    // nothing was executed.
    EXPECT_EQ(delta(before, failed, "tessaro_sql_statement_duration_seconds_count{}"), 0);

    // The rename replaces the garbage file. The same process must then become ready again without
    // a restart.
    fs::rename(kept, database);
    auto restored = admin.admin("GET", "/ready");
    EXPECT_EQ(restored.status, 200);
    EXPECT_EQ(restored.body, "ready\n");
    auto after = parse_metrics(admin.admin("GET", "/metrics").body);
    // Measured from the second scrape, so the earlier failures drop out and the one successful
    // probe remains, this time with a duration.
    EXPECT_EQ(delta(failed, after, "tessaro_sql_statements_total{}"), 1);
    EXPECT_EQ(delta(failed, after, "tessaro_sql_statement_failures_total{}"), 0);
    EXPECT_EQ(delta(failed, after, "tessaro_sql_statement_duration_seconds_count{}"), 1);
}

TEST(AdminAddress, MetricsCountTheRequestsAndStatementsMade) {
    // Taken before the service starts, as the lower bound for the start time it reports.
    const double started = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    AdminService admin;
    const Service& service = *admin.service;
    auto before = parse_metrics(admin.admin("GET", "/metrics").body);

    // Sends one request to the API and returns its status. Without the token the call still goes
    // out, to produce the refusal that is counted below.
    auto call = [&](std::string method, std::string_view path, std::optional<std::string> body, bool token) {
        return request(Call{std::move(method),
                            service.url(path),
                            std::move(body),
                            {},
                            token ? std::optional(service.token()) : std::nullopt})
            .status;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call("GET", "/version", std::nullopt, true), 200);
    EXPECT_EQ(call("GET", "/version", std::nullopt, false), 400);
    EXPECT_EQ(call("HEAD", "/version", std::nullopt, true), 200);
    EXPECT_EQ(call("POST", "/version", "", true), 405);
    EXPECT_EQ(call("GET", "/no/such/route", std::nullopt, true), 404);
    // One request with two statements: the request counter rises by 1, the statement counter by 2.
    EXPECT_EQ(call("POST", "/execute_query", "SELECT 1;SELECT 2", true), 200);
    // The first statement succeeds and the second fails. Together with the line before, that makes
    // four statements with one failure.
    EXPECT_EQ(call("POST", "/execute_query", "SELECT 1;SELECT no_such_column FROM Filiale", true), 500);

    auto after = parse_metrics(admin.admin("GET", "/metrics").body);
    // Durations are kept by route without method or code, so /version expects 3 + 1 + 1 + 1 = 6.
    // The failing SELECT has a duration as well, giving four, unlike the probes that had no
    // connection. Unknown paths share the route "unmatched".
    const struct {
        std::string sample;
        double delta;
    } expected[] = {
        {"tessaro_http_requests_total{code=200,method=GET,route=/version}", 3},
        {"tessaro_http_requests_total{code=400,method=GET,route=/version}", 1},
        {"tessaro_http_requests_total{code=200,method=HEAD,route=/version}", 1},
        {"tessaro_http_requests_total{code=405,method=POST,route=/version}", 1},
        {"tessaro_http_requests_total{code=404,method=GET,route=unmatched}", 1},
        {"tessaro_http_requests_total{code=200,method=POST,route=/execute_query}", 1},
        {"tessaro_http_requests_total{code=500,method=POST,route=/execute_query}", 1},
        {"tessaro_http_request_duration_seconds_count{route=/version}", 6},
        {"tessaro_http_request_duration_seconds_bucket{le=+Inf,route=/version}", 6},
        {"tessaro_http_request_duration_seconds_count{route=/execute_query}", 2},
        {"tessaro_http_request_duration_seconds_count{route=unmatched}", 1},
        {"tessaro_sql_statements_total{}", 4},
        {"tessaro_sql_statement_failures_total{}", 1},
        {"tessaro_sql_statement_duration_seconds_count{}", 4},
        {"tessaro_sql_statement_duration_seconds_bucket{le=+Inf}", 4},
    };
    for (const auto& e : expected) EXPECT_EQ(delta(before, after, e.sample), e.delta) << e.sample;

    // Nothing else was counted (the admin's own requests are not).
    double requests = 0;
    for (const auto& [name, value] : after)
        if (name.starts_with("tessaro_http_requests_total{")) requests += delta(before, after, name);
    // Six on /version, two on /execute_query and one unmatched. A scrape counted as a request
    // would make the sum larger.
    EXPECT_EQ(requests, 9);

    // Buckets rise to the count; the sum is a duration.
    double previous = 0;
    // The bounds are part of the sample names and must be spelled as the service prints them; at()
    // throws on one that is missing. The buckets are cumulative, so none may be smaller than the
    // one before.
    for (const char* le : {"0.0005", "0.001", "0.0025", "0.005", "0.01", "0.025", "0.05", "0.1", "0.25", "0.5", "1",
                           "2.5", "5", "10", "30", "60", "+Inf"}) {
        double bucket =
            after.at("tessaro_http_request_duration_seconds_bucket{le=" + std::string(le) + ",route=/execute_query}");
        EXPECT_GE(bucket, previous) << le;
        previous = bucket;
    }
    // After the loop this is the +Inf bucket. It is the total since the start, not a difference,
    // and equals the two calls made above.
    EXPECT_EQ(previous, 2);
    EXPECT_GT(after.at("tessaro_http_request_duration_seconds_sum{route=/execute_query}"), 0);

    const struct {
        // Counter families stand here without the _total of their samples, because the parser
        // takes that ending off the family name.
        std::string family;
        double type;  // 1 counter, 2 gauge, 3 histogram
    } families[] = {
        {"tessaro_http_requests", 1},
        {"tessaro_http_request_duration_seconds", 3},
        {"tessaro_sql_statements", 1},
        {"tessaro_sql_statement_failures", 1},
        {"tessaro_sql_statement_duration_seconds", 3},
        {"tessaro_open_connections", 2},
        {"tessaro_memory_bytes", 2},
        {"tessaro_memory_limit_bytes", 2},
        {"process_start_time_seconds", 2},
    };
    // Indexing a family that is absent yields 0, which matches none of the expected types, so a
    // missing family fails as a wrong one does.
    for (const auto& f : families) EXPECT_EQ(after["TYPE " + f.family], f.type) << f.family;

    EXPECT_EQ(after.at("tessaro_memory_limit_bytes{}"), 1e9);
    EXPECT_GT(after.at("tessaro_memory_bytes{}"), 0);
    EXPECT_LT(after.at("tessaro_memory_bytes{}"), 1e9);
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A second of slack on both sides allows for a start time that is coarser than the clock read
    // here.
    EXPECT_GE(after.at("process_start_time_seconds{}"), started - 1);
    EXPECT_LE(after.at("process_start_time_seconds{}"), now + 1);
}

TEST(AdminAddress, OpenConnectionsAreCountedByProtocol) {
    AdminService admin;
    // Closed connections leave the count as the server notices their end: read until it has.
    auto settles_at = [&](double http1, double http2) {
        // Declared outside the loop so that the failure message can show the counts of the last
        // scrape.
        std::map<std::string, double> samples;
        // Up to 200 scrapes with 50 ms between them, so about 10 seconds of waiting plus the
        // scrapes themselves before giving up.
        for (int i = 0; i < 200; ++i) {
            samples = parse_metrics(admin.admin("GET", "/metrics").body);
            // The scrape's own connection is an HTTP/1.1 one.
            if (samples["tessaro_open_connections{protocol=http1}"] == http1 + 1 &&
                samples["tessaro_open_connections{protocol=http2}"] == http2)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "http1 " << samples["tessaro_open_connections{protocol=http1}"] << ", http2 "
                      << samples["tessaro_open_connections{protocol=http2}"];
        return false;
    };
    EXPECT_TRUE(settles_at(0, 0));

    // The connection is opened by hand and stays open after its answer, since the request does not
    // ask for it to be closed.
    int h1 = connect_loopback(admin.service->port());
    std::string head = "GET /version HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer test-token\r\n\r\n";
    ::send(h1, head.data(), head.size(), MSG_NOSIGNAL);
    char buffer[512];
    // An answer proves that the server has accepted the connection and read HTTP/1.1 on it before
    // the counts are compared.
    ASSERT_GT(::recv(h1, buffer, sizeof buffer, 0), 0);

    // The frame's length is given explicitly because its first byte is zero and a plain C string
    // would end there. The nine bytes are one frame header with no payload.
    int h2 = connect_loopback(admin.service->port());
    // The HTTP/2 preface and an empty SETTINGS frame; the server answers with its SETTINGS.
    const std::string preface = std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + std::string("\0\0\0\4\0\0\0\0\0", 9);
    ::send(h2, preface.data(), preface.size(), MSG_NOSIGNAL);
    ASSERT_GT(::recv(h2, buffer, sizeof buffer, 0), 0);

    // With the scrape's own connection the http1 sample must read 2 here, and http2 must read 1.
    EXPECT_TRUE(settles_at(1, 1));
    ::close(h1);
    ::close(h2);
    EXPECT_TRUE(settles_at(0, 0));
}

}  // namespace
}  // namespace tessaro::test
