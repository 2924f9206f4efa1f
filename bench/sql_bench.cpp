// The cost of one statement: a connection per statement is the contract, so connecting is the hot
// path. Runs a one-row SELECT through sql::run (ODBC environment, connect, execute, fetch, close)
// on the SQLite ODBC driver, and the same work through the sqlite3 C API (open, prepare, step,
// close), then prints how many times slower the first is.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "sql/sql.hpp"

namespace {

constexpr const char* driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr const char* query = "SELECT n, s FROM t WHERE n = 1";

std::filesystem::path database;

tessaro::ApiConfig config() {
    tessaro::ApiConfig config;
    config.db_driver_name = driver;
    config.db_ip = "localhost";
    config.db_port = "5000";
    config.db_name = database.string();
    config.db_user = "sa";
    return config;
}

void run_statement(benchmark::State& state) {
    const tessaro::ApiConfig settings = config();
    for (auto _ : state) {
        auto rows = tessaro::sql::run(settings, {query});
        if (!rows || rows->size() != 1) {
            state.SkipWithError(rows ? "wrong row count" : rows.error().text.c_str());
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(run_statement);

void sqlite3_c_api(benchmark::State& state) {
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        std::string n;
        std::string s;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                n = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                s = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (n != "1") {
            state.SkipWithError("sqlite3 query failed");
            break;
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(sqlite3_c_api);

// The console report, remembering each benchmark's real and CPU time per iteration (the mean
// when repetitions are asked for).
class Reporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Aggregate && !mean) continue;
            const std::string& name = run.run_name.function_name;
            if (mean || !times.contains(name)) times[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaro-sql-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    database = std::filesystem::path(pattern) / "bench.db";
    {
        sqlite3* db = nullptr;
        sqlite3_open(database.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t (n INTEGER, s TEXT); INSERT INTO t VALUES (1, 'Müller');", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    // The statement log line is formatted as in the service, and dropped.
    spdlog::register_logger(
        std::make_shared<spdlog::logger>("tessaro::sql", std::make_shared<spdlog::sinks::null_sink_mt>()));

    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.times.contains("run_statement") && reporter.times.contains("sqlite3_c_api")) {
        const auto& odbc = reporter.times["run_statement"];
        const auto& direct = reporter.times["sqlite3_c_api"];
        std::printf("run statement / sqlite3 C API: %.2f times (real time), %.2f times (CPU time)\n",
                    odbc.real / direct.real, odbc.cpu / direct.cpu);
    }
    std::filesystem::remove_all(pattern);
    return 0;
}
