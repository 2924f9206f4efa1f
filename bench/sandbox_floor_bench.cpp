// The floor under /get_rehamittel: what the route costs without HTTP. Looks an aid up by its
// register number in-process, through the handler and sql::run (configuration read from
// config.json, connect through unixODBC to the sandbox driver, the lookup statement, fetch,
// close), on a fresh sandbox database with the sample data. bench/get_rehamittel.sh sets it
// beside the same lookup measured end to end over HTTP. With --config=FILE first it runs with that
// config.json instead (FreeTDS and the TDS stand-in, kept connections: bench/statement_cost.sh).
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "handler/aids/get_rehamittel.hpp"
#include "sql/sql.hpp"

namespace {

// The aid that /get_rehamittel finds for register number 815001.
void get_rehamittel_lookup(benchmark::State& state) {
    const tessaro::handler::RmRequest request{"815001", false, true, false};
    for (auto _ : state) {
        auto aid = tessaro::handler::get_rehamittel(request);
        if (!aid || aid->reha_nr != 4703u) {
            state.SkipWithError(aid ? "wrong aid" : aid.error().text.c_str());
            break;
        }
        benchmark::DoNotOptimize(aid);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(get_rehamittel_lookup)->Unit(benchmark::kMicrosecond);
// Two threads of one process looking up side by side, as the service's pool does under load.
BENCHMARK(get_rehamittel_lookup)->Unit(benchmark::kMicrosecond)->Threads(2)->UseRealTime();

// Connecting and disconnecting alone, with a statement that reads no table.
void connect_only(benchmark::State& state) {
    auto config = tessaro::load_config();
    for (auto _ : state) {
        auto rows = tessaro::sql::run(*config, {"SELECT 1"});
        if (!rows) {
            state.SkipWithError(rows.error().text.c_str());
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(connect_only)->Unit(benchmark::kMicrosecond);

double cpu_seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// --lookups=N: exactly N lookups after one to warm up, then "lookups N user_us U sys_us S" (CPU per
// lookup), for instruction and system-call counts under callgrind or strace beside the service's.
int counted_lookups(long count) {
    const tessaro::handler::RmRequest request{"815001", false, true, false};
    if (auto aid = tessaro::handler::get_rehamittel(request); !aid || aid->reha_nr != 4703u) return 1;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (long i = 0; i < count; ++i) {
        auto aid = tessaro::handler::get_rehamittel(request);
        if (!aid || aid->reha_nr != 4703u) return 1;
    }
    getrusage(RUSAGE_SELF, &after);
    const double n = static_cast<double>(count);
    std::printf("lookups %ld user_us %.1f sys_us %.1f\n", count,
                (cpu_seconds(after.ru_utime) - cpu_seconds(before.ru_utime)) * 1e6 / n,
                (cpu_seconds(after.ru_stime) - cpu_seconds(before.ru_stime)) * 1e6 / n);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // --config=FILE (first): the lookup with that config.json (another driver, kept connections)
    // instead of the sandbox driver on a fresh sandbox database.
    constexpr std::string_view config_option = "--config=";
    std::string given_config;
    if (argc >= 2 && std::string_view(argv[1]).starts_with(config_option)) {
        given_config = fs::absolute(std::string(argv[1] + config_option.size())).string();
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    std::string pattern = (fs::temp_directory_path() / "tessaro-floor-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path dir = pattern;
    if (!given_config.empty()) {
        fs::copy_file(given_config, dir / "config.json");
    } else {
        const std::string command =
            "'" TESSARO_SOURCE_DIR "/scripts/sandbox-db' '" + (dir / "sandbox.db").string() + "'";
        if (std::system(command.c_str()) != 0) return 1;
        std::ofstream(dir / "config.json")
            << R"({"db_driver_name":")" TESSARO_BINARY_DIR
               R"(/sandbox/libtessaro_sandbox_odbc.so","db_ip":"localhost",)"
            << R"("db_port":"5000","db_name":")" << (dir / "sandbox.db").string()
            << R"(","db_user":"sa","db_pw":"","rest_ip":"127.0.0.1","rest_port":"8080","token":"bench"})";
    }
    fs::current_path(dir);
    // The statement log line is formatted as in the service, and dropped.
    spdlog::register_logger(
        std::make_shared<spdlog::logger>("tessaro::sql", std::make_shared<spdlog::sinks::null_sink_mt>()));

    int status = 0;
    constexpr std::string_view lookups_option = "--lookups=";
    if (argc == 2 && std::string_view(argv[1]).starts_with(lookups_option)) {
        const std::string_view number = std::string_view(argv[1]).substr(lookups_option.size());
        long count = 0;
        const auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), count);
        status = err == std::errc{} && end == number.data() + number.size() && count > 0 ? counted_lookups(count) : 2;
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return status;
}
