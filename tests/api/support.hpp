// Test harness: the built tessaro binary in a temporary working directory, and a libcurl client.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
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

// Creates a sandbox database at `file` (with the sample data unless schema_only).
void make_sandbox_db(const std::filesystem::path& file, bool schema_only = false);

// The first column of the first row of `query`, read from the database file with the sqlite3 API
// (past the service and ODBC); "<null>" for NULL, "<none>" when there is no row or no file.
std::string scalar(const std::filesystem::path& database, const std::string& query);
// Every row of `query`, each column as text ("<null>" for NULL).
std::vector<std::vector<std::string>> query_rows(const std::filesystem::path& database, const std::string& query);
// Runs `sql` (one or more statements) on the database file; throws when it fails.
void execute_sql(const std::filesystem::path& database, const std::string& sql);

// The tessaro program running in its own working directory.
class Service {
public:
    struct Options {
        // config.json written before the start; when empty, a complete one with a fresh
        // sandbox database, the chosen port and the token "test-token".
        std::optional<std::string> config;
        // Further members for the default config.json (`"name":"value",...`), when config is empty.
        std::string config_members;
        bool write_config = true;  // false: start without config.json
        bool sandbox = true;       // create sandbox.db with the sample data
        std::vector<std::string> args;
        bool wait_listening = true;
        // Further files written into the working directory before the start (name, content).
        std::vector<std::pair<std::string, std::string>> files;
        // Called with the working directory just before the start (after the files are written).
        std::function<void(const std::filesystem::path&)> prepare;
    };
    Service();
    explicit Service(Options options);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    std::filesystem::path dir() const { return dir_.path; }
    std::filesystem::path database() const { return dir_.path / "sandbox.db"; }
    unsigned short port() const { return port_; }
    std::string url(std::string_view path) const;
    const std::string& token() const { return token_; }

    std::string log() const;
    // Waits until logs/log holds `text` at least `count` times.
    bool wait_for_log(std::string_view text, int count = 1,
                      std::chrono::milliseconds at_most = std::chrono::seconds(20)) const;
    // Waits for the process to end; its exit status, or nothing when it did not end in time.
    std::optional<int> wait_exit(std::chrono::milliseconds at_most = std::chrono::seconds(20));
    void terminate();

private:
    TempDir dir_;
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
};

Reply request(const Call& call);

// POST `body` to `path` of `service` with its token.
Reply post(const Service& service, std::string_view path, std::string body);
Reply get(const Service& service, std::string_view path);

}  // namespace tessaro::test
