// Test harness: the built tessaro binary in a temporary working directory, and a libcurl client.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::test {

// A fresh temporary directory, removed with everything in it at the end.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
unsigned short free_port();

// A TCP connection to 127.0.0.1:port with a 10 s receive time-out; -1 when it is refused.
int connect_loopback(unsigned short port);

// Sends `text` on a new connection to 127.0.0.1:port and returns all that comes back until the
// server closes (or 10 s pass). With `close_sending` the client ends its side after the text.
std::string exchange(unsigned short port, std::string_view text, bool close_sending = false);

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, std::string_view text);

// The sandbox ODBC driver library of this build.
std::string sandbox_driver();

// The program under test: TESSARO_TEST_PROGRAM when set (the Windows program through
// scripts/wine-program), else the one this build made.
const char* service_program();

// Whether the program under test is the Windows one (under Wine: TESSARO_WINDOWS_PROGRAM set).
bool windows_program();
// A test of what only Linux has skips itself against the Windows program, saying why.
#define SKIP_FOR_WINDOWS_PROGRAM(reason) \
    if (!windows_program()) {            \
    } else                               \
        GTEST_SKIP() << "the Windows program: " << (reason)
// A path of this machine as the Windows program under Wine sees it (drive Z: is the root).
std::string windows_form(const std::filesystem::path& path);

// The driver stack between a test's service and its sandbox database: the sandbox ODBC driver
// loaded in-process, or FreeTDS's ODBC driver (the driver of a real deployment) over TCP to the
// TDS 5.0 stand-in serving the same database file. The route suites run both ways; the
// environment variable TESSARO_TEST_DRIVER=freetds selects the second for a whole test run.
enum class DriverStack { sandbox, freetds };
DriverStack driver_stack_from_environment();
// FreeTDS's ODBC driver library (Debian's tdsodbc).
std::string freetds_driver();
// A driver message as the service reports it through `stack`: FreeTDS puts its own and the
// server's name before the server's message.
std::string driver_message(DriverStack stack, std::string_view message);
// A column text that a route answers unconverted, as the driver stack of this test run writes it:
// the sandbox driver's text, or FreeTDS's where it differs (FLOAT with 17 significant digits and
// whole values without a point; an empty text as the business database keeps it, one blank).
inline std::string driver_text(std::string_view sandbox, std::string_view freetds) {
    return std::string(driver_stack_from_environment() == DriverStack::freetds ? freetds : sandbox);
}

// The TDS 5.0 stand-in (tessaro-tds-sandbox) serving `database` on a port of 127.0.0.1 until it
// is destroyed (on `port` when given, as a restarted server); `args` are further options (faults
// for tests).
class TdsSandbox {
public:
    explicit TdsSandbox(const std::filesystem::path& database, std::vector<std::string> args = {},
                        unsigned short port = 0);
    ~TdsSandbox();
    TdsSandbox(const TdsSandbox&) = delete;
    TdsSandbox& operator=(const TdsSandbox&) = delete;
    unsigned short port() const { return port_; }
    std::string output() const;  // what it wrote to stdout and stderr
    void stop();

private:
    TempDir dir_;
    std::filesystem::path output_;
    unsigned short port_ = 0;
    int pid_ = -1;
};

// Creates a sandbox database at `file` (with the sample data unless schema_only).
void make_sandbox_db(const std::filesystem::path& file, bool schema_only = false);

// The first column of the first row of `query`, read from the database file with the sqlite3 API
// (past the service and ODBC); "<null>" for NULL, "<none>" when there is no row or no file.
std::string scalar(const std::filesystem::path& database, const std::string& query);
// Every row of `query`, each column as text ("<null>" for NULL).
std::vector<std::vector<std::string>> query_rows(const std::filesystem::path& database, const std::string& query);
// Runs `sql` (one or more statements) on the database file; throws when it fails.
void execute_sql(const std::filesystem::path& database, const std::string& sql);

// The route suites run once more with kept database connections: TESSARO_TEST_KEEP_CONNECTIONS=N
// puts "db_keep_connections":"N" into every default config.json that does not set it.
std::string keep_connections_from_environment();

// The tessaro program running in its own working directory.
class Service {
public:
    struct Options {
        // config.json written before the start; when empty, a complete one with a fresh
        // sandbox database, the chosen port and the token "test-token".
        std::optional<std::string> config;
        // Further members for the default config.json (`"name":"value",...`), when config is empty.
        std::string config_members;
        // The db_* members of the default config.json (`"db_driver_name":...,"db_pw":"",`), in place
        // of those of the driver stack.
        std::string database_members;
        bool write_config = true;  // false: start without config.json
        bool sandbox = true;       // create sandbox.db with the sample data
        std::vector<std::string> args;
        bool wait_listening = true;
        // Further files written into the working directory before the start (name, content).
        std::vector<std::pair<std::string, std::string>> files;
        // The driver stack of the default config.json (TESSARO_TEST_DRIVER when not given). With
        // FreeTDS the stand-in is started on database() with `tds_args` before the service.
        std::optional<DriverStack> driver;
        std::vector<std::string> tds_args;
        // Further environment variables of the service ("NAME=value").
        std::vector<std::string> environment;
        // The database file of another service, for the default config.json: this one then has no
        // sandbox of its own, and both write to the same file.
        std::filesystem::path database;
        // Attributes for the sandbox driver (e.g. "LockWait=1"), for the default config.json: they
        // follow the password in the connection string.
        std::string driver_attributes;
        // Called with the working directory just before the start (after the files are written).
        std::function<void(const std::filesystem::path&)> prepare;
        // The largest file the service may write, in bytes (RLIMIT_FSIZE of its process; 0: no
        // limit). A write beyond it fails with EFBIG: SIGXFSZ, which would end the process, is
        // ignored.
        unsigned long file_size_limit = 0;
    };
    Service();
    explicit Service(Options options);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    std::filesystem::path dir() const { return dir_.path; }
    std::filesystem::path database() const { return database_; }
    DriverStack driver() const { return driver_; }
    // The stand-in of a service on FreeTDS (null on the sandbox driver).
    TdsSandbox* tds() const { return tds_.get(); }
    unsigned short port() const { return port_; }
    std::string url(std::string_view path) const;
    const std::string& token() const { return token_; }

    std::string log() const;
    // The statements the service logged so far, in order (the lines "SQL: <text>"; a statement
    // over several lines gives its first).
    std::vector<std::string> statements() const;
    // Waits until logs/log holds `text` at least `count` times.
    bool wait_for_log(std::string_view text, int count = 1,
                      std::chrono::milliseconds at_most = std::chrono::seconds(20)) const;
    // Waits for the process to end; its exit status, or nothing when it did not end in time.
    std::optional<int> wait_exit(std::chrono::milliseconds at_most = std::chrono::seconds(20));
    void terminate();

private:
    TempDir dir_;
    DriverStack driver_ = DriverStack::sandbox;
    std::unique_ptr<TdsSandbox> tds_;
    std::filesystem::path database_;
    unsigned short port_ = 0;
    std::string token_ = "test-token";
    int pid_ = -1;
    std::optional<int> status_;
};

// Runs the program once with `args` in `dir` and returns its exit status and its output.
struct Run {
    int status;
    std::string output;
};
Run run_program(const std::filesystem::path& dir, const std::vector<std::string>& args);
// The same with the output written to `output` (outside `dir`, so that `dir` holds only what the
// program wrote there).
Run run_program(const std::filesystem::path& dir, const std::vector<std::string>& args,
                const std::filesystem::path& output);

struct Reply {
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // lower-case names
    long http_version = 0;                       // CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_2_0, ...
    std::string header(std::string_view name) const;
};

struct Call {
    std::string method = "POST";
    std::string url;
    std::optional<std::string> body;
    std::vector<std::string> headers;  // "Name: value"
    std::optional<std::string> token;  // adds "Authorization: Bearer <token>"
    long http_version = 0;             // a CURL_HTTP_VERSION_* value; 0: libcurl's default
    std::string ca_file;               // for https
    long timeout_ms = 30000;
    // Bytes per second at most that the client sends and reads (0: as fast as it can).
    long max_send_speed = 0;
    long max_recv_speed = 0;
};

Reply request(const Call& call);

// POST `body` to `path` of `service` with its token.
Reply post(const Service& service, std::string_view path, std::string body);
Reply get(const Service& service, std::string_view path);

}  // namespace tessaro::test
