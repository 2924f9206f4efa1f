// /update_rmauftrag on an order of 200 positions: the handler in-process (lock, session, the aid
// bound to every position, the positions read back and mapped, the ten sums computed and written)
// beside its floor, the same statements sent through one session with the sums already known.
// Prints the time per request of both and their ratio.
//
//   make bench && build-bench/bench/update_rmauftrag_bench [ROUNDS]
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "handler/aids/update_rmauftrag.hpp"
#include "handler/shared/order_money.hpp"
#include "sql/sql.hpp"

namespace {

constexpr std::uint32_t order_nr = 39999;
constexpr int positions = 200;

std::string sql_of_the_order() {
    std::string sql = "INSERT INTO auftrag (AuftragNr) VALUES (39999);\n";
    for (int i = 1; i <= positions; ++i) {
        sql +=
            "INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, GPreisBrutto, GPreisNetto, MWSt_VH0, "
            "Leistungskennziffer) VALUES (39999, " +
            std::to_string(i) + ", " + std::to_string(i) + ", 19.99, 16.80, '" + (i % 3 ? "V" : "H") + "', " +
            (i % 10 ? "0" : "12") + ");\n";
    }
    return sql;
}

// The statements of the route, sent directly: the floor.
bool floor_once(const std::string& sums) {
    auto session = tessaro::sql::Session::open();
    if (!session) return false;
    const std::string order = std::to_string(order_nr);
    for (const std::string& text :
         {std::string("BEGIN TRANSACTION"),
          "UPDATE Auftragsposition SET RehaNr = 4702, RMSperre = 0 WHERE auftragnr = " + order,
          "UPDATE Auftragsposition SET FallVArtNr = 4, RMSperre = 1 WHERE auftragnr = " + order +
              " AND Leistungskennziffer = 12",
          "SELECT GPreisBrutto, GPreisNetto, MWSt_VH0, Leistungskennziffer FROM Auftragsposition WHERE "
          "Auftragsposition.AuftragNr = " +
              order + " ORDER BY LfdNr ASC",
          sums, std::string("COMMIT")}) {
        if (!session->execute({text})) return false;
    }
    return true;
}

template <class F>
double micros_per_round(int rounds, F&& once) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!once()) {
            std::fprintf(stderr, "a round failed\n");
            std::exit(1);
        }
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    std::string pattern = (fs::temp_directory_path() / "tessaro-rmauftrag-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path dir = pattern;
    const std::string db = (dir / "sandbox.db").string();
    std::ofstream(dir / "order.sql") << sql_of_the_order();
    const std::string command = "'" TESSARO_SOURCE_DIR "/scripts/sandbox-db' '" + db + "' && sqlite3 '" + db + "' < '" +
                                (dir / "order.sql").string() + "'";
    if (std::system(command.c_str()) != 0) return 1;
    std::ofstream(dir / "config.json")
        << R"({"db_driver_name":")" TESSARO_BINARY_DIR R"(/sandbox/libtessaro_sandbox_odbc.so","db_ip":"localhost",)"
        << R"("db_port":"5000","db_name":")" << db
        << R"(","db_user":"sa","db_pw":"","rest_ip":"127.0.0.1","rest_port":"8080","token":"bench"})";
    fs::current_path(dir);
    spdlog::register_logger(
        std::make_shared<spdlog::logger>("tessaro::sql", std::make_shared<spdlog::sinks::null_sink_mt>()));

    const tessaro::handler::UpdateRmAuftragRequest request{std::nullopt, 4702, std::nullopt, order_nr, std::nullopt};
    if (!tessaro::handler::update_rmauftrag(request)) return 1;
    auto rows =
        tessaro::sql::run({"SELECT GPreisBrutto, GPreisNetto, MWSt_VH0, Leistungskennziffer FROM "
                           "Auftragsposition WHERE AuftragNr = 39999 ORDER BY LfdNr ASC"});
    if (!rows) return 1;
    auto read = tessaro::sql::rows_to<tessaro::handler::RmSumsPosition>(*rows);
    if (!read) return 1;
    const std::string sums =
        tessaro::handler::rm_order_sums_update(order_nr, tessaro::handler::rm_order_sums(*read)).text;

    const double route =
        micros_per_round(rounds, [&] { return tessaro::handler::update_rmauftrag(request).has_value(); });
    const double floor = micros_per_round(rounds, [&] { return floor_once(sums); });
    std::printf("update_rmauftrag, %d positions, %d rounds\n", positions, rounds);
    std::printf("  handler  %10.1f us per request\n", route);
    std::printf("  floor    %10.1f us per request (the same statements through one session)\n", floor);
    std::printf("  ratio    %10.2f\n", route / floor);

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
