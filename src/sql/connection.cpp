// From the configuration to an open ODBC connection, on a driver loaded once.
#include "sql/connection.hpp"

#ifndef _WIN32
#include <dlfcn.h>
#include <odbcinst.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <map>
#include <mutex>

#include "platform/per_thread.hpp"
#include "utf8.hpp"

// The sockets a driver connects while the service connects through it. A driver that reaches its
// server over the network keeps the socket to itself, and some (FreeTDS among them) notice that the
// server has closed it only when a statement fails on it: so the service looks at those sockets
// itself before it reuses a kept connection. `connect` here stands in front of the C library's for
// the whole process (the program exports it, so drivers loaded later call it too); it records the
// descriptor only on a thread that is connecting a database connection, and is otherwise the C
// library's own.
namespace {
thread_local std::vector<std::pair<int, unsigned long>>* connecting_sockets = nullptr;
}

#ifndef _WIN32

extern "C" __attribute__((visibility("default"))) int connect(int fd, const sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    const int result = next(fd, address, length);
    if (connecting_sockets != nullptr) {
        struct stat file {};
        if (::fstat(fd, &file) == 0 && S_ISSOCK(file.st_mode)) {
            try {
                connecting_sockets->emplace_back(fd, static_cast<unsigned long>(file.st_ino));
            } catch (const std::bad_alloc&) {
                // Unrecorded: the connection is then judged by its driver alone.
            }
        }
    }
    return result;
}
#endif

namespace tessaro::sql {

namespace {

// The texts unixODBC gives for a driver it cannot use.
[[maybe_unused]] std::string cannot_open(const std::string& library, const std::string& reason) {
    return "State: 01000, Native error: 0, Message: [unixODBC][Driver Manager]Can't open lib '" + library +
           "' : " + reason;
}
constexpr const char* no_environment =
    "State: IM004, Native error: 0, Message: [unixODBC][Driver Manager]Driver's SQLAllocHandle on SQL_HANDLE_HENV "
    "failed";
[[maybe_unused]] constexpr const char* unsupported =
    "State: IM001, Native error: 0, Message: [unixODBC][Driver Manager]Driver does not support this function";

Result<void> failure(std::string text) {
    logger()->error("{}", text);
    return fail(std::move(text));
}

#ifdef _WIN32
// On Windows the service calls the system's driver manager (odbc32.dll), which loads the driver the
// connection string names (Driver={...}) as the ODBC Data Source Administrator registered it: one
// Driver for every name.
Result<std::unique_ptr<Driver>> load_driver(const std::string&) {
    auto driver = std::make_unique<Driver>();
    driver->library = "odbc32.dll";
    driver->SQLAllocHandle = &::SQLAllocHandle;
    driver->SQLFreeHandle = &::SQLFreeHandle;
    driver->SQLSetEnvAttr = &::SQLSetEnvAttr;
    driver->SQLDriverConnect = &::SQLDriverConnect;
    driver->SQLDisconnect = &::SQLDisconnect;
    driver->SQLGetConnectAttr = &::SQLGetConnectAttr;
    driver->SQLGetDiagRec = &::SQLGetDiagRec;
    driver->SQLExecDirect = &::SQLExecDirect;
    driver->SQLBindParameter = &::SQLBindParameter;
    driver->SQLNumResultCols = &::SQLNumResultCols;
    driver->SQLFetch = &::SQLFetch;
    driver->SQLGetData = &::SQLGetData;
    return driver;
}

bool pooling_configured() { return false; }
#else
// A value of odbcinst.ini (the driver manager's installer library reads it, with its search rules).
std::string installed(const std::string& section, const char* key) {
    char value[4096] = {};
    if (SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, "ODBCINST.INI") <= 0) return {};
    return value;
}

// Whether odbcinst.ini turns the driver manager's connection pooling on ([ODBC] Pooling), as
// unixODBC reads it: "1", "Yes" or "On" in any case.
bool pooling_configured() {
    std::string value = installed("ODBC", "Pooling");
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value.starts_with('1') || value.starts_with('y') || value.starts_with("on");
}

template <class F>
bool resolve(void* library, const char* name, F& target) {
    target = reinterpret_cast<F>(dlsym(library, name));
    return target != nullptr;
}

// Loads the library of a driver name and looks its functions up.
Result<std::unique_ptr<Driver>> load_driver(const std::string& name) {
    std::string library = installed(name, "Driver64");
    if (library.empty()) library = installed(name, "Driver");
    if (library.empty()) library = name;
    std::string path = library;
    if (library.find('/') == std::string::npos) {
        const std::string in_driver_directory = std::string(TESSARO_ODBC_DRIVER_DIR) + "/" + library;
        if (::access(in_driver_directory.c_str(), R_OK) == 0) path = in_driver_directory;
    }
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        const std::string reason = dlerror();
        auto failed = failure(cannot_open(
            library, reason.find("No such file or directory") != std::string::npos ? "file not found" : reason));
        return std::unexpected(std::move(failed.error()));
    }
    auto driver = std::make_unique<Driver>();
    driver->library = path;
    if (!resolve(handle, "SQLAllocHandle", driver->SQLAllocHandle) ||
        !resolve(handle, "SQLFreeHandle", driver->SQLFreeHandle)) {
        dlclose(handle);
        auto failed = failure(no_environment);
        return std::unexpected(std::move(failed.error()));
    }
    const bool complete = resolve(handle, "SQLSetEnvAttr", driver->SQLSetEnvAttr) &&
                          resolve(handle, "SQLDriverConnect", driver->SQLDriverConnect) &&
                          resolve(handle, "SQLDisconnect", driver->SQLDisconnect) &&
                          resolve(handle, "SQLGetConnectAttr", driver->SQLGetConnectAttr) &&
                          resolve(handle, "SQLGetDiagRec", driver->SQLGetDiagRec) &&
                          resolve(handle, "SQLExecDirect", driver->SQLExecDirect) &&
                          resolve(handle, "SQLBindParameter", driver->SQLBindParameter) &&
                          resolve(handle, "SQLNumResultCols", driver->SQLNumResultCols) &&
                          resolve(handle, "SQLFetch", driver->SQLFetch) &&
                          resolve(handle, "SQLGetData", driver->SQLGetData);
    if (!complete) {
        dlclose(handle);
        auto failed = failure(unsupported);
        return std::unexpected(std::move(failed.error()));
    }
    return driver;
}

#endif

struct Drivers {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Driver>, std::less<>> by_name;  // never shrinks
};

Drivers& drivers() {
    static auto* const all = new Drivers;  // lives as long as the loaded libraries: to the end
    return *all;
}

// The statement's words in upper case, up to `count` of them (letters, digits and _ only).
std::vector<std::string> first_words(std::string_view text, std::size_t count) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (words.size() < count) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i == text.size()) break;
        std::string word;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++]))));
        if (word.empty()) break;
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

std::string connection_string(const ApiConfig& config) {
    const std::string driver = config.db_driver_name.value_or(std::string());
    if (driver == "Sybase ASE ODBC Driver") {
        return "Driver={" + driver + "};NetworkAddress=" + config.db_ip + "," + config.db_port +
               ";Db=" + config.db_name + ";Uid=" + config.db_user + ";Pwd=" + config.db_pw + ";Charset=iso_1;";
    }
    return "Driver={" + driver + "};Server=" + config.db_ip + ";Port=" + config.db_port +
           ";Database=" + config.db_name + ";Uid=" + config.db_user + ";Pwd=" + config.db_pw + ";";
}

Result<const Driver*> find_driver(const std::string& name) {
    // Most statements name the driver the thread's last one named.
    struct Last {
        std::string name;
        const Driver* driver = nullptr;
    };
    static platform::PerThread<Last> of_thread;
    Last& last = of_thread.get();
    if (last.driver != nullptr && last.name == name) return last.driver;

    Drivers& all = drivers();
    const std::lock_guard hold(all.mutex);
    static const bool pooling = [] {
        const bool on = pooling_configured();
        if (on)
            logger()->warn(
                "odbcinst.ini turns the driver manager's connection pooling on ([ODBC] Pooling); the service calls "
                "the driver itself and does not pool: each statement and session has a connection of its own "
                "(db_keep_connections in config.json keeps connections)");
        return on;
    }();
    (void)pooling;
    auto found = all.by_name.find(name);
    if (found == all.by_name.end()) {
        auto loaded = load_driver(name);
        if (!loaded) return std::unexpected(std::move(loaded.error()));
        found = all.by_name.emplace(name, std::move(*loaded)).first;
    }
    last.name = name;
    last.driver = found->second.get();
    return last.driver;
}

SessionEffect session_effect(std::string_view text) {
    // A temporary table (#name) or a second statement outlives the first statement.
    if (text.find('#') != std::string_view::npos) return SessionEffect::unknown;
    if (const auto semicolon = text.find(';'); semicolon != std::string_view::npos) {
        const auto rest = text.substr(semicolon + 1);
        if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) return SessionEffect::unknown;
    }
    const auto words = first_words(text, 3);
    if (words.empty()) return SessionEffect::unknown;
    const std::string& first = words[0];
    const std::string second = words.size() > 1 ? words[1] : std::string();
    if (first == "SELECT" || first == "INSERT" || first == "UPDATE" || first == "DELETE" || first == "LOCK")
        return SessionEffect::none;
    if (first == "BEGIN" && (second == "TRAN" || second == "TRANSACTION")) return SessionEffect::begins;
    if (first == "COMMIT" && (words.size() == 1 || second == "TRAN" || second == "TRANSACTION" || second == "WORK"))
        return SessionEffect::commits;
    if (first == "ROLLBACK") return SessionEffect::rolls_back;
    return SessionEffect::unknown;
}

void Connection::record(std::string_view text, bool succeeded) {
    if (!succeeded) {
        failed_ = true;
        return;
    }
    switch (session_effect(text)) {
        case SessionEffect::none:
            break;
        case SessionEffect::begins:
            ++transactions_;
            break;
        case SessionEffect::commits:
            if (transactions_ > 0) --transactions_;
            break;
        case SessionEffect::rolls_back:
            transactions_ = 0;
            break;
        case SessionEffect::unknown:
            unknown_ = true;
            break;
    }
}

bool Connection::dead() const {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN code = driver_->SQLGetConnectAttr(connection_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    if (SQL_SUCCEEDED(code) && dead == SQL_CD_TRUE) return true;
#ifndef _WIN32
    for (const auto& [fd, inode] : sockets) {
        // A descriptor that no longer holds the socket it was connected as belongs to someone else
        // now (the driver connected more than once); the driver holds the other one.
        struct stat file {};
        if (::fstat(fd, &file) != 0 || static_cast<unsigned long>(file.st_ino) != inode) continue;
        pollfd watched{.fd = fd, .events = POLLIN | POLLRDHUP, .revents = 0};
        if (::poll(&watched, 1, 0) > 0 && watched.revents != 0) return true;
    }
#endif
    return false;
}

std::string diagnostic_text(const Driver& driver, SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::string message(512, '\0');
    SQLSMALLINT length = 0;
    SQLRETURN code =
        driver.SQLGetDiagRec(type, handle, record, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                             static_cast<SQLSMALLINT>(message.size()), &length);
    if (code == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
        message.assign(static_cast<std::size_t>(length) + 1, '\0');
        code = driver.SQLGetDiagRec(type, handle, record, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                                    static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(code)) return "State: HY000, Native error: 0, Message: no diagnostic record";
    message.resize(std::min(static_cast<std::size_t>(length), message.size()));
    message.resize(message.find('\0') == std::string::npos ? message.size() : message.find('\0'));
    // Driver messages come in the database's encoding unless they already are UTF-8.
    if (utf8_error(message)) message = from_cp1252(message);
    return "State: " + std::string(reinterpret_cast<const char*>(state)) + ", Native error: " + std::to_string(native) +
           ", Message: " + message;
}

SQLSMALLINT first_error_record(const Driver& driver, SQLSMALLINT type, SQLHANDLE handle) {
    for (SQLSMALLINT record = 1; record < 100; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(driver.SQLGetDiagRec(type, handle, record, state, &native, nullptr, 0, &length))) break;
        if (state[0] != '0' || state[1] != '1') return record;
    }
    return 1;
}

Result<void> check(const Driver& driver, SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle, bool errors_first) {
    if (code == SQL_SUCCESS) return {};
    if (code == SQL_SUCCESS_WITH_INFO) {
        logger()->warn("{}", diagnostic_text(driver, type, handle));
        return {};
    }
    if (code == SQL_INVALID_HANDLE) {
        logger()->error("Invalid ODBC handle");
        return fail("Invalid ODBC handle");
    }
    std::string text =
        diagnostic_text(driver, type, handle, errors_first ? first_error_record(driver, type, handle) : 1);
    logger()->error("{}", text);
    return fail(std::move(text));
}

Result<std::unique_ptr<Connection>> open_connection(const ApiConfig& config, const std::string& text) {
    auto found = find_driver(config.db_driver_name.value_or(std::string()));
    if (!found) return std::unexpected(std::move(found.error()));
    const Driver& driver = **found;

    SQLHANDLE raw = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(driver.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &raw))) {
        auto failed = failure(no_environment);
        return std::unexpected(std::move(failed.error()));
    }
    Handle environment(driver, SQL_HANDLE_ENV, raw);
    SQLRETURN code = driver.SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                                          reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(SQL_OV_ODBC3)), 0);
    if (auto ok = check(driver, code, SQL_HANDLE_ENV, environment.get()); !ok) return std::unexpected(ok.error());

    raw = SQL_NULL_HANDLE;
    code = driver.SQLAllocHandle(SQL_HANDLE_DBC, environment.get(), &raw);
    if (auto ok = check(driver, code, SQL_HANDLE_ENV, environment.get()); !ok) return std::unexpected(ok.error());
    Handle connection(driver, SQL_HANDLE_DBC, raw);

    std::string given = text;  // the driver takes a modifiable buffer
    std::vector<std::pair<int, unsigned long>> sockets;
    SQLSMALLINT length = 0;
    connecting_sockets = &sockets;
    code = driver.SQLDriverConnect(connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(given.data()), SQL_NTS,
                                   nullptr, 0, &length, SQL_DRIVER_NOPROMPT);
    connecting_sockets = nullptr;
    // A failed connect is told by its first error (a warning may come before it), as unixODBC
    // tells it.
    if (auto ok = check(driver, code, SQL_HANDLE_DBC, connection.get(), true); !ok) return std::unexpected(ok.error());
    auto open = std::make_unique<Connection>(driver, std::move(environment), std::move(connection));
    open->sockets = std::move(sockets);
    return open;
}

}  // namespace tessaro::sql
