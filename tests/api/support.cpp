#include "support.hpp"

#include "json/json.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program; spawn hands these entries on to its children.
extern char** environ;

namespace tessaro::test {
namespace fs = std::filesystem;

// create_directory returns false when the directory already exists, so a name taken by another
// test leads to a new draw; other failures throw.
TempDir::TempDir() {
    std::random_device random;
    for (;;) {
        path = fs::temp_directory_path() / ("tessaro-test-" + std::to_string(random()));
        if (fs::create_directory(path)) break;
    }
}

// The error_code form keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
}

namespace {
// The block of 40 ports this test process takes its ports from: 10000 to 32759, below the kernel's
// ephemeral range (from 32768), where client sockets take theirs. The first one from its process id
// on that no other test process holds, held by a lock on a file of its own until the process ends:
// tests running in parallel never share a block.
constexpr unsigned port_blocks = 569;

// Chosen once per process, on first use. Process id 1000 starts at 1000 % 569 = 431, whose ports
// are 10000 + 431 * 40 = 27240 to 27279; if that block is held, 432 is tried next, wrapping round
// after 568.
unsigned port_block() {
    static const unsigned block = [] {
        const unsigned start = static_cast<unsigned>(::getpid()) % port_blocks;
        for (unsigned i = 0; i < port_blocks; ++i) {
            const unsigned candidate = (start + i) % port_blocks;
            const auto lock =
                (fs::temp_directory_path() / ("tessaro-test-ports-" + std::to_string(candidate))).string();
            // O_CLOEXEC keeps the descriptor out of the programs the tests start: an flock lasts
            // until the last copy of its descriptor is closed, so a surviving child would go on
            // holding the block.
            int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return candidate;  // kept open: the lock stays
            if (fd >= 0) ::close(fd);
        }
        // With no block to be had, the start block is used without a lock, and the bind test in
        // free_port is what remains to tell ports apart.
        return start;
    }();
    return block;
}
}  // namespace

// Tests a port by binding it and closing the socket again, so the port is not reserved: callers
// must be ready to lose it before their program binds it. The shared counter makes successive
// calls move on through the block instead of handing out the same port twice in a row.
unsigned short free_port() {
    static std::atomic<unsigned> next{0};
    const unsigned block = port_block();
    // Fifty tries go once round the 40 ports of the block and ten ports further.
    for (unsigned tries = 0; tries < 50; ++tries) {
        const auto port = static_cast<unsigned short>(10000 + block * 40 + next++ % 40);
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // SO_REUSEADDR is not set, so a port with old connections still in TIME_WAIT counts as
        // taken too.
        const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        if (free) return port;
    }
    throw std::runtime_error("no free port");
}

// Returns a connected socket that the caller must close, or -1 if the connection fails.
int connect_loopback(unsigned short port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    // A peer that stays silent for ten seconds makes recv fail, so a reading test ends instead of
    // hanging.
    timeval timeout{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return s;
}

// Sends raw bytes, for requests an HTTP library would not produce, and collects the answer until
// the peer closes. "<refused>" tells a failed connection from an empty answer. MSG_NOSIGNAL turns
// a write to a closed connection into an error instead of a SIGPIPE that would kill the test
// process.
std::string exchange(unsigned short port, std::string_view text, bool close_sending) {
    int s = connect_loopback(port);
    if (s < 0) return "<refused>";
    ::send(s, text.data(), text.size(), MSG_NOSIGNAL);
    // Closes the sending half alone: the peer sees the end of the input while its answer can still
    // be read.
    if (close_sending) ::shutdown(s, SHUT_WR);
    std::string answer;
    char buffer[4096];
    // Ends on 0 (closed by the peer) and on -1 (timeout or reset) alike; what arrived until then
    // is returned.
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    ::close(s);
    return answer;
}

// A file that cannot be opened reads as empty text. Service::wait_for_log relies on this while the
// log does not exist yet.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the content of an existing file; binary mode writes line ends as they are given.
void write_file(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// The static string keeps the returned pointer valid, and the variable is read once per process.
// An empty variable counts as unset.
const char* service_program() {
    static const std::string program = [] {
        const char* given = std::getenv("TESSARO_TEST_PROGRAM");
        return std::string(given != nullptr && *given != '\0' ? given : TESSARO_PROGRAM);
    }();
    return program.c_str();
}

// Both variables must be set: without TESSARO_TEST_PROGRAM, service_program would start the
// built-in default instead.
bool windows_program() {
    const char* program = std::getenv("TESSARO_WINDOWS_PROGRAM");
    return program != nullptr && *program != '\0' && std::getenv("TESSARO_TEST_PROGRAM") != nullptr;
}

// Expects an absolute path: "/tmp/x.db" becomes "Z:\tmp\x.db".
std::string windows_form(const fs::path& path) {
    std::string text = "Z:" + path.string();
    std::ranges::replace(text, '/', '\\');
    return text;
}

std::string sandbox_driver() { return TESSARO_BINARY_DIR "/sandbox/libtessaro_sandbox_odbc.so"; }

// Anything but exactly "freetds", an unset variable included, selects the sandbox driver.
DriverStack driver_stack_from_environment() {
    const char* value = std::getenv("TESSARO_TEST_DRIVER");
    return value != nullptr && std::string_view(value) == "freetds" ? DriverStack::freetds : DriverStack::sandbox;
}

std::string freetds_driver() { return TESSARO_FREETDS_DRIVER; }

// Unset and empty look the same to default_config, which then leaves the member out.
std::string keep_connections_from_environment() {
    const char* value = std::getenv("TESSARO_TEST_KEEP_CONNECTIONS");
    return value != nullptr ? value : "";
}

// The same message as the chosen stack reports it: "x" is expected as "[FreeTDS][SQL Server]x"
// through FreeTDS and as plain "x" through the sandbox driver.
std::string driver_message(DriverStack stack, std::string_view message) {
    return (stack == DriverStack::freetds ? "[FreeTDS][SQL Server]" : "") + std::string(message);
}

void make_sandbox_db(const fs::path& file, bool schema_only) {
    // Built once per build directory (again when a sandbox SQL file is newer), then copied: a test
    // gets its own database file in a few milliseconds. A file lock keeps parallel tests from
    // building it twice at once.
    const fs::path cache_dir = fs::path(TESSARO_BINARY_DIR) / "sandbox-cache";
    fs::create_directories(cache_dir);
    const fs::path cached = cache_dir / (schema_only ? "schema.db" : "sample.db");
    // One lock serves both cached files. Freshness is checked after the lock is taken, so a
    // process that had to wait finds the file just built by the other one and skips the build.
    const int lock = ::open((cache_dir / "lock").c_str(), O_RDWR | O_CREAT, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + cache_dir.string());
    const fs::path sources = fs::path(TESSARO_SOURCE_DIR);
    bool fresh = fs::exists(cached);
    // The directory itself is an input as well: its time changes when a file is added or removed,
    // which the times of the remaining SQL files would not show.
    std::vector<fs::path> inputs = {sources / "scripts/sandbox-db", sources / "sandbox"};
    for (const auto& entry : fs::directory_iterator(sources / "sandbox"))
        if (entry.path().extension() == ".sql") inputs.push_back(entry.path());
    // Testing fresh first matters: last_write_time would throw for a cached file that does not
    // exist.
    for (const auto& input : inputs)
        if (fresh && fs::last_write_time(input) > fs::last_write_time(cached)) fresh = false;
    if (!fresh) {
        // The single quotes keep paths with spaces in one piece for the shell.
        std::string command = "'" + (sources / "scripts/sandbox-db").string() + "' '" + cached.string() + "'" +
                              (schema_only ? " --schema-only" : "");
        if (std::system(command.c_str()) != 0) {
            ::close(lock);
            throw std::runtime_error("sandbox-db failed: " + command);
        }
    }
    ::close(lock);
    fs::copy_file(cached, file, fs::copy_options::overwrite_existing);
}

// Returns the values as text, with SQL NULL as "<null>" so that it differs from an empty string.
// Opens read-only, so a wrong path throws instead of creating an empty database, and waits up to
// ten seconds for a lock held by the service.
std::vector<std::vector<std::string>> query_rows(const fs::path& database, const std::string& query) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(db, 10000) != SQLITE_OK ||
        sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        // Copied before the close, since the message belongs to the connection. SQLite usually
        // hands out a connection even when opening fails, so it is closed in that case too.
        std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("query_rows: " + error + ": " + query);
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // SQLite owns this text and may release it at the next step, so it is copied into the
            // row.
            const auto* value = sqlite3_column_text(statement, i);
            row.emplace_back(value ? reinterpret_cast<const char*>(value) : "<null>");
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Runs one or more statements separated by semicolons and throws on failure, after the connection
// has been released.
void execute_sql(const fs::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    char* error = nullptr;
    // A session the service has just left may still hold the database for a moment: through the
    // TDS stand-in, the end of a connection (and of its transaction) is seen after the answer.
    const bool done = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                      sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    // The text is taken while the connection is still open: the message of sqlite3_exec if there
    // is one, otherwise that of the connection. The two release calls below accept null pointers.
    std::string text = error ? error : (db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_free(error);
    sqlite3_close(db);
    if (!done) throw std::runtime_error("execute_sql: " + text + ": " + sql);
}

std::string scalar(const fs::path& database, const std::string& query) {
    sqlite3* db = nullptr;
    std::string text = "<none>";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* value = sqlite3_column_text(statement, 0);
            text = value ? reinterpret_cast<const char*>(value) : "<null>";
        }
        // Finalizing a null statement, left by a failed prepare, does nothing.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return text;
}

namespace {

// Starts a program directly, without a shell, so arguments need no quoting. Its standard output
// and error both go to the file output, which is emptied first. The caller gets the process id and
// has to wait for the child.
int spawn(const fs::path& dir, const std::vector<std::string>& args, const fs::path& output,
          const std::vector<std::string>& environment = {}, const char* program = service_program(),
          bool ignore_file_size_signal = false) {
    // The pointers in argv lead into these strings, so they are collected after the last
    // insertion: a growing vector would move the strings and leave the pointers dangling.
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added: the directory is changed first, so a relative output
    // path is resolved inside it, and descriptor 1 must be open before it is duplicated onto 2.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> envp;
    // Extra entries follow the inherited ones and do not replace them: a name present in both is
    // passed twice.
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    std::vector<std::string> extra = environment;
    for (auto& e : extra) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // An ignored signal stays ignored in the new program.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    // With SIGXFSZ ignored, a write beyond the file size limit fails with EFBIG instead of killing
    // the program. The setting belongs to the whole test process, so the former one is put back
    // right after the start.
    if (ignore_file_size_signal) ::sigaction(SIGXFSZ, &ignore, &before);
    // posix_spawn returns the error number itself, hence the comparison with 0.
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    if (ignore_file_size_signal) ::sigaction(SIGXFSZ, &before, nullptr);
    if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + program);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The status of a child that has ended, waiting at most `at_most`.
std::optional<int> wait_child(int pid, std::chrono::milliseconds at_most) {
    auto deadline = std::chrono::steady_clock::now() + at_most;
    for (;;) {
        int status = 0;
        // The status is looked at before the deadline, so even a limit of zero polls once. Death
        // by a signal is reported as a shell does it: SIGKILL (9) gives 137. Success also reaps
        // the child, so its status cannot be fetched a second time.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The sandbox driver opens the file named by db_name; FreeTDS reaches the stand-in at
// db_ip:db_port, which serves its file under any database name.
std::string default_config(const std::string& database, unsigned short port, const std::string& token,
                           const std::string& members, const TdsSandbox* tds, const std::string& given,
                           const std::string& driver_attributes) {
    const std::string password = driver_attributes.empty() ? "" : ";" + driver_attributes;
    // Members given by the test replace the whole database part and must end with a comma, because
    // "rest_ip" follows directly.
    const std::string database_members =
        !given.empty() ? given
        : tds == nullptr
            ? "\"db_driver_name\":\"" + sandbox_driver() +
                  "\",\"db_ip\":\"localhost\",\"db_port\":\"5000\",\"db_name\":\"" + database +
                  "\",\"db_user\":\"\",\"db_pw\":\"" + password + "\","
            : "\"db_driver_name\":\"" + freetds_driver() + "\",\"db_ip\":\"127.0.0.1\",\"db_port\":\"" +
                  std::to_string(tds->port()) + "\",\"db_name\":\"tarvo97\",\"db_user\":\"sa\",\"db_pw\":\"\",";
    std::string extra = members;
    // The environment's value is a default: a test that names db_keep_connections itself keeps its
    // own.
    if (const std::string keep = keep_connections_from_environment();
        !keep.empty() && extra.find("\"db_keep_connections\"") == std::string::npos)
        extra += (extra.empty() ? "" : ",") + std::string("\"db_keep_connections\":\"") + keep + "\"";
    // Values are put in without JSON escaping, so the database path and the token must hold no
    // quotes or backslashes.
    return "{" + database_members + "\"rest_ip\":\"127.0.0.1\",\"rest_port\":\"" + std::to_string(port) +
           "\",\"token\":\"" + token + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

}  // namespace

Service::Service() : Service(Options{}) {}

TdsSandbox::TdsSandbox(const fs::path& database, std::vector<std::string> args, unsigned short port)
    : output_(dir_.path / "output.txt") {
    // Like the service, tried again on another port when a parallel test took the one found free.
    for (int attempt = 0; attempt < (port != 0 ? 1 : 5); ++attempt) {
        port_ = port != 0 ? port : free_port();
        std::vector<std::string> all = {"--listen", "127.0.0.1:" + std::to_string(port_), "--database",
                                        database.string()};
        all.insert(all.end(), args.begin(), args.end());
        pid_ = spawn(dir_.path, all, output_, {}, TESSARO_TDS_SANDBOX);
        // It says so once it listens (a connection alone might reach another process's listener).
        for (int i = 0; i < 500; ++i) {
            if (output().find("tessaro-tds-sandbox: serving") != std::string::npos) return;
            if (wait_child(pid_, std::chrono::milliseconds(10))) break;
        }
        stop();
    }
    throw std::runtime_error("tessaro-tds-sandbox did not start: " + output());
}

TdsSandbox::~TdsSandbox() { stop(); }

void TdsSandbox::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!wait_child(pid_, std::chrono::seconds(30))) {
        ::kill(pid_, SIGKILL);
        wait_child(pid_, std::chrono::seconds(30));
    }
    pid_ = -1;
}

std::string TdsSandbox::output() const { return read_file(output_); }

// A test that names its own database gets that file untouched; otherwise a copy of the sample data
// is made in the temporary directory, unless sandbox is off.
Service::Service(Options options) : database_(options.database.empty() ? dir_.path / "sandbox.db" : options.database) {
    if (options.sandbox && options.database.empty()) make_sandbox_db(database());
    driver_ = options.driver.value_or(driver_stack_from_environment());
    std::vector<std::string> environment = options.environment;
    if (driver_ == DriverStack::freetds && !options.config && options.database_members.empty()) {
        tds_ = std::make_unique<TdsSandbox>(database(), options.tds_args);
        // The connection string names no protocol version: FreeTDS would first try TDS 7.4 and
        // fall back to 5.0 on a second connection. Deployments set TDSVER as the tests do.
        const bool version_given =
            std::getenv("TDSVER") != nullptr ||
            std::ranges::any_of(environment, [](const auto& e) { return e.starts_with("TDSVER="); });
        if (!version_given) environment.push_back("TDSVER=5.0");
    }
    // Written once, before the attempts; config.json is written in each attempt because it holds
    // the port.
    for (const auto& [name, content] : options.files) write_file(dir_.path / name, content);
    // A port found free may be taken by a parallel test before the program binds it: with the
    // default configuration the start is tried again on another port.
    for (int attempt = 0;; ++attempt) {
        port_ = free_port();
        if (options.write_config)
            write_file(dir_.path / "config.json",
                       options.config
                           ? *options.config
                           : default_config(database().string(), port_, token_, options.config_members, tds_.get(),
                                            options.database_members, options.driver_attributes));
        // The status of an earlier attempt would make wait_exit report the new process as ended
        // and terminate leave it running.
        status_.reset();
        // Otherwise wait_for_log would find the listening line of the attempt before.
        if (attempt > 0) fs::remove_all(dir_.path / "logs");
        // Runs after config.json is written and before the start, so it can still change files the
        // service reads. It may run several times, once per attempt.
        if (options.prepare) options.prepare(dir_.path);
        pid_ = spawn(dir_.path, options.args, dir_.path / "output.txt", environment, service_program(),
                     options.file_size_limit != 0);
        // The limit is set from outside on the running child, so the test process itself stays
        // unlimited. It goes together with the ignored signal passed to spawn above.
        if (options.file_size_limit != 0) {
            const rlimit limit{options.file_size_limit, options.file_size_limit};
            if (::prlimit(pid_, RLIMIT_FSIZE, &limit, nullptr) != 0)
                throw std::runtime_error("cannot limit the file size of the service");
        }
        // Such a test watches the start itself, so there is no second attempt either.
        if (!options.wait_listening) return;
        if (!wait_for_log("LISTENING ON PORT"))
            throw std::runtime_error("tessaro did not start listening: " + log() + read_file(dir_.path / "output.txt"));
        // The listening line is written just before the socket is bound: wait until it accepts.
        for (int i = 0; i < 500; ++i) {
            int s = connect_loopback(port_);
            if (s >= 0) {
                ::close(s);
                if (!wait_exit(std::chrono::milliseconds(0))) return;
                break;
            }
            // Besides noticing the end of the program, this is the pause between connection
            // attempts: 500 rounds of 20 ms give it about ten seconds.
            if (wait_exit(std::chrono::milliseconds(20))) break;
        }
        // Attempts count from 0, so 4 is the fifth and last. A configuration given by the test is
        // written unchanged each time, so a newly chosen port would not get into it.
        if (options.config || attempt == 4)
            throw std::runtime_error("tessaro does not accept: " + read_file(dir_.path / "output.txt"));
        terminate();
    }
}

Service::~Service() {
    // A service that ended before the test ended it: what it wrote tells why (shown with a failure).
    if (pid_ > 0 && !status_ && wait_exit(std::chrono::milliseconds(0)))
        std::cerr << "tessaro (pid " << pid_ << ", port " << port_ << ") had ended with status " << *status_
                  << " before the test ended it; its output:\n"
                  << read_file(dir_.path / "output.txt") << "\n";
    terminate();
    tds_.reset();
}

// May be called repeatedly: once status_ is known the child has been reaped, and its process id
// may already belong to another process, so no signal is sent.
void Service::terminate() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGTERM);
        if (!wait_exit(std::chrono::seconds(30))) {
            ::kill(pid_, SIGKILL);
            wait_exit();
        }
    }
}

// Polls every 10 ms and keeps the status in status_, from which later calls are answered, since
// waitpid reports a child just once. Signals are encoded as in wait_child: an end by SIGTERM (15)
// gives 143.
std::optional<int> Service::wait_exit(std::chrono::milliseconds at_most) {
    if (status_) return status_;
    auto deadline = std::chrono::steady_clock::now() + at_most;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// The path must begin with a slash, as it follows the port directly.
std::string Service::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Reads the whole file anew at each call, so the result is a snapshot.
std::string Service::log() const { return read_file(dir_.path / "logs" / "log"); }

// Cuts each matching log line after the mark: a line ending in "tessaro::sql: SQL: SELECT 1"
// yields "SELECT 1", in the order logged. The log may lag behind the answers, so wait for the last
// expected statement with wait_for_log first.
std::vector<std::string> Service::statements() const {
    std::vector<std::string> sent;
    std::istringstream lines(log());
    const std::string mark = "tessaro::sql: SQL: ";
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find(mark); at != std::string::npos) sent.push_back(line.substr(at + mark.size()));
    return sent;
}

// Succeeds when the text occurs at least count times in the whole log, lines from before the call
// included. To wait for a repeated event, count must therefore cover the earlier occurrences.
bool Service::wait_for_log(std::string_view text, int count, std::chrono::milliseconds at_most) const {
    auto deadline = std::chrono::steady_clock::now() + at_most;
    for (;;) {
        auto content = log();
        int found = 0;
        // The search goes on one character after each match, so overlapping matches count too:
        // "aa" is found twice in "aaa".
        for (auto at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) ++found;
        if (found >= count) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Uses a fixed file name in dir, so a second run there overwrites the output of the first.
Run run_program(const fs::path& dir, const std::vector<std::string>& args) {
    return run_program(dir, args, dir / "run-output.txt");
}

// Waits for the end without a time limit, and reads the output afterwards, when the program has
// finished writing.
Run run_program(const fs::path& dir, const std::vector<std::string>& args, const fs::path& output) {
    int pid = spawn(dir, args, output);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return Run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file(output)};
}

// Ask with a lower-case name, as collect_header stores them. A missing header and an empty one
// both give an empty string.
std::string Reply::header(std::string_view name) const {
    auto it = headers.find(std::string(name));
    return it == headers.end() ? std::string() : it->second;
}

namespace {

// libcurl calls this for each piece of the body, which is not null-terminated. Returning any
// number other than the bytes received would abort the transfer.
size_t collect_body(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// libcurl passes one complete header line per call. "Content-Type: text/plain\r\n" is stored as
// "text/plain" under "content-type"; a header sent repeatedly keeps its last value.
size_t collect_header(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<Reply*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) reply->headers.clear();  // a new response (e.g. after 100 Continue)
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        // Taken as unsigned char because tolower is undefined for negative values, which bytes
        // above 127 would give as plain char.
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
        reply->headers[name] = std::string(value);
    }
    return size * count;
}

}  // namespace

namespace {

// Every answer a test receives is kept for the check against the document of the interface
// (scripts/check-openapi, run by make test after the tests): one JSON line per answer with the
// method, the path, the status, the content type and the body in base64.
void record_answer(const Call& call, const Reply& reply) {
    // The mutex keeps lines of parallel threads apart; the process id in the file name does the
    // same for parallel test processes.
    static std::mutex mutex;
    static const fs::path file = [] {
        const fs::path dir = fs::path(TESSARO_BINARY_DIR) / "answers";
        fs::create_directories(dir);
        return dir / (std::to_string(::getpid()) + ".jsonl");
    }();
    std::string path = call.url;
    if (auto scheme = path.find("://"); scheme != std::string::npos)
        path = path.substr(std::min(path.size(), path.find('/', scheme + 3)));
    path = path.substr(0, path.find('?'));
    // Base64 makes 4 characters of every 3 bytes begun, and EVP_EncodeBlock adds a terminating
    // zero. For 5 bytes that is 4 * 2 + 1 = 9; the call returns 8, and resize drops the zero.
    std::string body(4 * ((reply.body.size() + 2) / 3) + 1, '\0');
    body.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(body.data()),
                                reinterpret_cast<const unsigned char*>(reply.body.data()),
                                static_cast<int>(reply.body.size())));
    const std::string line = "{\"method\":" + json::encode(call.method) + ",\"path\":" + json::encode(path) +
                             ",\"status\":" + std::to_string(reply.status) +
                             ",\"content_type\":" + json::encode(reply.header("content-type")) + ",\"body\":\"" + body +
                             "\"}\n";
    const std::lock_guard lock(mutex);
    // The temporary stream is closed at the end of this statement, so the line is written out
    // before the lock is released.
    std::ofstream(file, std::ios::app) << line;
}

}  // namespace

// Uses a fresh handle for each call, so no connection or option carries over to the next. A
// transfer that fails does not throw: the reason goes to standard error, and the reply comes back
// without a status having been set from an answer.
Reply request(const Call& call) {
    // A local static is initialised once even when threads call at the same time, and here before
    // the first handle is made.
    static const bool initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    (void)initialised;
    CURL* curl = curl_easy_init();
    Reply reply;
    curl_slist* headers = nullptr;
    // libcurl copies the strings but not the list, which must therefore stay alive until the
    // transfer is over.
    for (const auto& h : call.headers) headers = curl_slist_append(headers, h.c_str());
    if (call.token) headers = curl_slist_append(headers, ("Authorization: Bearer " + *call.token).c_str());
    // The service answers large bodies without 100-continue delays.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // With HEAD as a mere custom method name, libcurl would wait for the body that the headers
    // announce.
    if (call.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
    }
    // libcurl does not copy the body; it stays in call, which outlives the transfer. The explicit
    // size lets it contain zero bytes. Setting it implies POST, but the custom method name above
    // is still the one sent.
    if (call.body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, call.timeout_ms);
    // Keeps libcurl from using signals for its timeouts, which would not go together with requests
    // from several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (call.http_version) curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, call.http_version);
    if (!call.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, call.ca_file.c_str());
    if (call.max_send_speed)
        curl_easy_setopt(curl, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(call.max_send_speed));
    if (call.max_recv_speed)
        curl_easy_setopt(curl, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(call.max_recv_speed));
    // Must outlive the transfer. It starts empty because libcurl does not fill it for every error,
    // and it is printed below in any case.
    char error_detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_detail);
    CURLcode code = curl_easy_perform(curl);
    // These values belong to the handle, so they are read before the cleanup.
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &reply.http_version);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code == CURLE_OK) {
        record_answer(call, reply);
    } else {
        std::cerr << call.method << " " << call.url << ": no answer: " << curl_easy_strerror(code) << " ("
                  << error_detail << ")\n";
    }
    return reply;
}

// Sends the service's own token along. An empty body is still a body here, unlike the nullopt in
// get, so the request goes out with a length of zero.
Reply post(const Service& service, std::string_view path, std::string body) {
    return request(Call{"POST", service.url(path), std::move(body), {}, service.token()});
}

Reply get(const Service& service, std::string_view path) {
    return request(Call{"GET", service.url(path), std::nullopt, {}, service.token()});
}

}  // namespace tessaro::test
