// What a statement costs by the way its connection is made: statements per second and CPU time
// per statement with 1, 2, 4 and 8 threads, each thread running one short SELECT after another.
//
//   connection_bench --driver LIBRARY --connect 'CONNECTION STRING' [--ways dm,direct,...]
//                    [--threads 1,2,4,8] [--seconds 3 | --statements N] [--statement 'SELECT ...']
//
// --statements N runs exactly N statements per way and thread count (shared by the threads)
// instead of as many as fit in the seconds, for timing the whole process from outside.
//
// Ways (all but `kept` and `service-kept` make one connection per statement):
//   dm            unixODBC: environment and connection per statement (the service before it
//                 called drivers directly)
//   dm-env        unixODBC: one environment for the process, a connection per statement
//   dm-pool       unixODBC with its own pooling (SQL_CP_ONE_PER_DRIVER; the driver needs a
//                 CPTimeout in odbcinst.ini, found through ODBCSYSINI)
//   direct        the driver loaded once, its functions looked up once and called directly;
//                 environment and connection per statement
//   direct-env    the same with one environment for the process
//   kept          the driver called directly, one connection per thread kept open
//   service       sql::run, the service's own way (configuration given, not read from a file)
//   service-kept  sql::run with db_keep_connections set to the number of threads
// Prints one line per way and thread count: "way threads statements/s cpu_us_per_statement".
#include <dlfcn.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sql/sql.hpp"

namespace {

// The ODBC functions a statement needs, from the driver manager or from the driver itself.
struct Api {
    SQLRETURN (*alloc)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
    SQLRETURN (*free)(SQLSMALLINT, SQLHANDLE);
    SQLRETURN (*set_env)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
    SQLRETURN(*driver_connect)
    (SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT);
    SQLRETURN (*disconnect)(SQLHDBC);
    SQLRETURN(*bind)
    (SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);
    SQLRETURN (*exec)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
    SQLRETURN (*columns)(SQLHSTMT, SQLSMALLINT*);
    SQLRETURN (*fetch)(SQLHSTMT);
    SQLRETURN (*get)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);
    SQLRETURN (*diag)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);
};

const Api driver_manager{SQLAllocHandle, SQLFreeHandle,    SQLSetEnvAttr, SQLDriverConnect,
                         SQLDisconnect,  SQLBindParameter, SQLExecDirect, SQLNumResultCols,
                         SQLFetch,       SQLGetData,       SQLGetDiagRec};

template <class F>
void resolve(void* library, const char* name, F& target) {
    target = reinterpret_cast<F>(dlsym(library, name));
    if (target == nullptr) {
        std::fprintf(stderr, "the driver lacks %s\n", name);
        std::exit(1);
    }
}

Api driver_functions(const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
        std::exit(1);
    }
    Api api{};
    resolve(handle, "SQLAllocHandle", api.alloc);
    resolve(handle, "SQLFreeHandle", api.free);
    resolve(handle, "SQLSetEnvAttr", api.set_env);
    resolve(handle, "SQLDriverConnect", api.driver_connect);
    resolve(handle, "SQLDisconnect", api.disconnect);
    resolve(handle, "SQLBindParameter", api.bind);
    resolve(handle, "SQLExecDirect", api.exec);
    resolve(handle, "SQLNumResultCols", api.columns);
    resolve(handle, "SQLFetch", api.fetch);
    resolve(handle, "SQLGetData", api.get);
    resolve(handle, "SQLGetDiagRec", api.diag);
    return api;
}

struct Settings {
    std::string driver;
    std::string connect;
    std::string statement = "SELECT NAME, VORNAME, NACHNAME FROM Mitarbeiter WHERE MitarbeiterNr = ?";
    std::string parameter = "3";
};
Settings settings;

[[noreturn]] void fail(const Api& api, SQLSMALLINT type, SQLHANDLE handle, const char* step) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {};
    SQLSMALLINT length = 0;
    if (handle != SQL_NULL_HANDLE) api.diag(type, handle, 1, state, &native, message, sizeof message, &length);
    std::fprintf(stderr, "%s failed: %s %s\n", step, state, message);
    std::exit(1);
}

SQLHENV new_environment(const Api& api) {
    SQLHANDLE env = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(api.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) fail(api, 0, SQL_NULL_HANDLE, "environment");
    api.set_env(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(SQL_OV_ODBC3)), 0);
    return env;
}

SQLHDBC new_connection(const Api& api, SQLHENV env) {
    SQLHANDLE dbc = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(api.alloc(SQL_HANDLE_DBC, env, &dbc))) fail(api, SQL_HANDLE_ENV, env, "connection handle");
    std::string text = settings.connect;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(api.driver_connect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                          &length, SQL_DRIVER_NOPROMPT)))
        fail(api, SQL_HANDLE_DBC, dbc, "connect");
    return dbc;
}

void end_connection(const Api& api, SQLHDBC dbc) {
    api.disconnect(dbc);
    api.free(SQL_HANDLE_DBC, dbc);
}

// The statement with its one parameter, every column read as text.
void run_statement(const Api& api, SQLHDBC dbc) {
    SQLHANDLE stmt = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(api.alloc(SQL_HANDLE_STMT, dbc, &stmt))) fail(api, SQL_HANDLE_DBC, dbc, "statement handle");
    std::string parameter = settings.parameter;
    SQLLEN indicator = static_cast<SQLLEN>(parameter.size());
    api.bind(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, parameter.size(), 0, parameter.data(),
             static_cast<SQLLEN>(parameter.size()), &indicator);
    std::string text = settings.statement;
    if (!SQL_SUCCEEDED(api.exec(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()))))
        fail(api, SQL_HANDLE_STMT, stmt, "statement");
    SQLSMALLINT columns = 0;
    api.columns(stmt, &columns);
    int rows = 0;
    char buffer[512];
    while (api.fetch(stmt) == SQL_SUCCESS) {
        ++rows;
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            SQLLEN got = 0;
            api.get(stmt, c, SQL_C_CHAR, buffer, sizeof buffer, &got);
        }
    }
    api.free(SQL_HANDLE_STMT, stmt);
    if (rows != 1) {
        std::fprintf(stderr, "the statement gave %d rows, not 1\n", rows);
        std::exit(1);
    }
}

tessaro::ApiConfig config_of(unsigned keep) {
    tessaro::ApiConfig config;
    config.db_driver_name = settings.driver;
    // The service builds its connection string from these; the bench's own string is used for
    // the other ways. Both name the same server and database.
    auto value = [](std::string_view key) {
        const std::string& s = settings.connect;
        std::size_t at = 0;
        for (;;) {
            const auto end = s.find(';', at);
            std::string_view part(s.data() + at, (end == std::string::npos ? s.size() : end) - at);
            const auto eq = part.find('=');
            if (eq != std::string_view::npos) {
                std::string name(part.substr(0, eq));
                for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (name == key) return std::string(part.substr(eq + 1));
            }
            if (end == std::string::npos) return std::string();
            at = end + 1;
        }
    };
    config.db_ip = value("server");
    config.db_port = value("port");
    config.db_name = value("database");
    config.db_user = value("uid");
    config.db_pw = value("pwd");
    if (keep > 0) config.db_keep_connections = std::to_string(keep);
    return config;
}

// One way: per thread, `work` runs one statement (with whatever the thread keeps in `state`).
struct Way {
    std::function<void()> prepare;                     // once per run, before the threads start
    std::function<void(std::shared_ptr<void>&)> work;  // one statement
    std::function<void()> finish;                      // once per run, after the threads ended
};

const Api* direct_api = nullptr;
SQLHENV shared_environment = SQL_NULL_HANDLE;

std::map<std::string, Way> ways(unsigned threads) {
    std::map<std::string, Way> all;
    all["dm"] = {{}, [](std::shared_ptr<void>&) {
                     SQLHENV env = new_environment(driver_manager);
                     SQLHDBC dbc = new_connection(driver_manager, env);
                     run_statement(driver_manager, dbc);
                     end_connection(driver_manager, dbc);
                     driver_manager.free(SQL_HANDLE_ENV, env);
                 }};
    all["dm-env"] = {[] { shared_environment = new_environment(driver_manager); },
                     [](std::shared_ptr<void>&) {
                         SQLHDBC dbc = new_connection(driver_manager, shared_environment);
                         run_statement(driver_manager, dbc);
                         end_connection(driver_manager, dbc);
                     },
                     [] { driver_manager.free(SQL_HANDLE_ENV, shared_environment); }};
    all["dm-pool"] = {[] {
                          SQLSetEnvAttr(SQL_NULL_HANDLE, SQL_ATTR_CONNECTION_POOLING,
                                        reinterpret_cast<SQLPOINTER>(SQL_CP_ONE_PER_DRIVER), 0);
                          shared_environment = new_environment(driver_manager);
                      },
                      [](std::shared_ptr<void>&) {
                          SQLHDBC dbc = new_connection(driver_manager, shared_environment);
                          run_statement(driver_manager, dbc);
                          end_connection(driver_manager, dbc);
                      },
                      {}};
    all["direct"] = {{}, [](std::shared_ptr<void>&) {
                         SQLHENV env = new_environment(*direct_api);
                         SQLHDBC dbc = new_connection(*direct_api, env);
                         run_statement(*direct_api, dbc);
                         end_connection(*direct_api, dbc);
                         direct_api->free(SQL_HANDLE_ENV, env);
                     }};
    all["direct-env"] = {[] { shared_environment = new_environment(*direct_api); },
                         [](std::shared_ptr<void>&) {
                             SQLHDBC dbc = new_connection(*direct_api, shared_environment);
                             run_statement(*direct_api, dbc);
                             end_connection(*direct_api, dbc);
                         },
                         [] { direct_api->free(SQL_HANDLE_ENV, shared_environment); }};
    all["kept"] = {[] { shared_environment = new_environment(*direct_api); },
                   [](std::shared_ptr<void>& state) {
                       if (!state) {
                           SQLHDBC dbc = new_connection(*direct_api, shared_environment);
                           state = std::shared_ptr<void>(dbc, [](void* h) { end_connection(*direct_api, h); });
                       }
                       run_statement(*direct_api, state.get());
                   },
                   {}};
    auto service = [](unsigned keep) {
        return [config = config_of(keep)](std::shared_ptr<void>&) {
            auto rows = tessaro::sql::run(config, {settings.statement, {settings.parameter}});
            if (!rows || rows->size() != 1) {
                std::fprintf(stderr, "sql::run: %s\n", rows ? "not one row" : rows.error().text.c_str());
                std::exit(1);
            }
        };
    };
    all["service"] = {{}, service(0)};
    all["service-kept"] = {{}, service(threads)};
    return all;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const auto comma = text.find(',');
        parts.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> way_names = {"dm", "dm-env", "direct", "direct-env", "kept", "service"};
    std::vector<unsigned> thread_counts = {1, 2, 4, 8};
    double seconds = 3;
    std::uint64_t count = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--driver") {
            settings.driver = value;
        } else if (option == "--connect") {
            settings.connect = value;
        } else if (option == "--ways") {
            way_names = split(value);
        } else if (option == "--threads") {
            thread_counts.clear();
            for (const auto& n : split(value)) thread_counts.push_back(static_cast<unsigned>(std::stoul(n)));
        } else if (option == "--seconds") {
            seconds = std::stod(value);
        } else if (option == "--statements") {
            count = std::stoull(value);
        } else if (option == "--statement") {
            settings.statement = value;
        } else if (option == "--parameter") {
            settings.parameter = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (settings.driver.empty() || settings.connect.empty()) {
        std::fprintf(stderr, "usage: %s --driver LIBRARY --connect 'CONNECTION STRING' [--ways ...] [--threads ...]\n",
                     argv[0]);
        return 2;
    }
    // The statement log line is formatted as in the service, and dropped.
    spdlog::register_logger(
        std::make_shared<spdlog::logger>("tessaro::sql", std::make_shared<spdlog::sinks::null_sink_mt>()));
    // The driver manager's installer library and the driver stay loaded, as the service kept
    // them before it called drivers directly (without this the driver manager loads both at
    // every connect).
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_GLOBAL);
    static const Api direct = driver_functions(settings.driver);
    direct_api = &direct;

    for (const auto& name : way_names) {
        for (unsigned threads : thread_counts) {
            auto all = ways(threads);
            auto it = all.find(name);
            if (it == all.end()) {
                std::fprintf(stderr, "unknown way %s\n", name.c_str());
                return 2;
            }
            Way& way = it->second;
            if (way.prepare) way.prepare();
            {
                // A short warm-up on one thread (loads what the way loads at first use).
                std::shared_ptr<void> state;
                for (int i = 0; i < 20; ++i) way.work(state);
            }
            std::atomic<bool> stop = false;
            std::atomic<std::uint64_t> statements = 0;
            std::atomic<std::int64_t> left = static_cast<std::int64_t>(count);  // with --statements: still to run
            const double cpu_before = cpu_seconds();
            const auto started = std::chrono::steady_clock::now();
            std::vector<std::thread> pool;
            for (unsigned t = 0; t < threads; ++t) {
                pool.emplace_back([&] {
                    std::shared_ptr<void> state;
                    std::uint64_t mine = 0;
                    while (!stop.load(std::memory_order_relaxed)) {
                        if (count > 0 && left.fetch_sub(1) <= 0) break;
                        way.work(state);
                        ++mine;
                    }
                    statements += mine;
                });
            }
            if (count == 0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                stop = true;
            }
            for (auto& thread : pool) thread.join();
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const double cpu = cpu_seconds() - cpu_before;
            if (way.finish) way.finish();
            const double n = static_cast<double>(statements.load());
            std::printf("%s %u %.0f %.1f\n", name.c_str(), threads, n / elapsed, cpu * 1e6 / n);
            std::fflush(stdout);
        }
    }
    return 0;
}
