// Faults of the network between the service and the business database, through FreeTDS's ODBC
// driver against the TDS stand-in: the server unreachable, the login refused, the connection
// closed in the middle of a result and of a transaction, a statement slower than the request limit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../in_process_server.hpp"
#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::vector<std::string>>;

Service::Options through_freetds(std::vector<std::string> tds_args = {}) {
    return Service::Options{.driver = DriverStack::freetds, .tds_args = std::move(tds_args)};
}

// A group follow-up: one session with BEGIN TRANSACTION, LOCK TABLE WVZusatz, the highest
// number, the INSERT of the number and one INSERT per member of group 1, COMMIT.
const std::string group_follow_up =
    R"({"sector":"AU","fall_nr":30001,"employee_number":1,"order_start_date":"2025-01-02","timespan":14,)"
    R"("date":"2025-01-16","desc":"Nachfassen","to_wv_group_number":1})";

// What the follow-up writes, past the service.
Rows written(const Service& service) {
    return query_rows(service.database(),
                      "SELECT (SELECT COUNT(*) FROM Wiedervorlagen WHERE SatzNr = 30001), "
                      "(SELECT MAX(WVZusatzNr) FROM WVZusatz)");
}

// FreeTDS's first diagnostic record when the server ends the connection: a warning state.
const std::string connection_lost =
    failure_body("State: 01000, Native error: 20017, Message: [FreeTDS][SQL Server]Unexpected EOF from the server");

TEST(TdsFaults, AnUnreachableServerAnswers500AndWritesNothing) {
    Service service(through_freetds());
    const Rows before = written(service);
    service.tds()->stop();
    for (const char* path : {"/insert_wv", "/get_process"}) {
        SCOPED_TRACE(path);
        auto reply = post(service, path, std::string(path) == "/get_process" ? "20001" : group_follow_up);
        EXPECT_EQ(reply.status, 500);
        // FreeTDS reports a refused TCP connection as a communication link failure.
        EXPECT_EQ(reply.body, failure_body("State: 08S01, Native error: 20009, Message: [FreeTDS][SQL Server]Unable "
                                           "to connect: Adaptive Server is unavailable or does not exist"));
    }
    EXPECT_EQ(written(service), before);
}

TEST(TdsFaults, ARefusedLoginAnswers500WithTheServersMessage) {
    Service service(through_freetds({"--refuse-user", "sa"}));
    const Rows before = written(service);
    auto reply = post(service, "/insert_wv", group_follow_up);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body,
              failure_body("State: 28000, Native error: 4002, Message: [FreeTDS][SQL Server]Login failed."));
    EXPECT_EQ(written(service), before);
}

// The server closes the connection once, at the first statement holding `text`: a query after its
// first row, any other statement before it runs. The request fails and writes nothing; the next
// one gets the number the failed one did not keep (the lock ended with the connection).
void check_drop(const std::string& text) {
    Service service(through_freetds({"--drop-on", text}));
    const Rows before = written(service);
    auto reply = post(service, "/insert_wv", group_follow_up);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, connection_lost);
    EXPECT_EQ(written(service), before);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(post(service, "/insert_wv", group_follow_up).body, success_body("true"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "no lock was left behind";
    EXPECT_EQ(written(service), (Rows{{"3", "58"}}));
}

TEST(TdsFaults, AConnectionClosedInTheMiddleOfAResultWritesNothingAndTheNextRequestWorks) {
    check_drop("SELECT MAX(WVZusatzNr)");
}

TEST(TdsFaults, AConnectionClosedBeforeTheCommitWritesNothingAndTheNextRequestWorks) { check_drop("COMMIT"); }

TEST(TdsFaults, AReadWhoseConnectionClosesAfterTheFirstRowAnswers500ThenTheNextOneIsServed) {
    Service service(through_freetds({"--drop-on", "FROM Vorgang v"}));
    auto reply = post(service, "/get_process", "20001");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, connection_lost);
    reply = post(service, "/get_process", "20001");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":{"process_number":20001,)"))
        << reply.body;
}

// The service's working directory for the in-process server below (the configuration is read
// from the working directory at every statement).
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST(TdsFaults, AStatementSlowerThanTheRequestLimitIsCutOffWith408AndTheServiceGoesOn) {
    TempDir dir;
    make_sandbox_db(dir.path / "sandbox.db");
    TdsSandbox tds(dir.path / "sandbox.db", {"--delay-on", "FROM Vorgang v", "--delay", "3000"});
    write_file(dir.path / "config.json",
               R"({"db_driver_name":")" + freetds_driver() + R"(","db_ip":"127.0.0.1","db_port":")" +
                   std::to_string(tds.port()) +
                   R"(","db_name":"tarvo97","db_user":"sa","db_pw":"","rest_ip":"127.0.0.1","rest_port":"1",)"
                   R"("token":"t"})");
    ::setenv("TDSVER", "5.0", 0);
    WorkingDirectory here(dir.path);
    InProcessServer server(http::Limits{.request_time = 1s});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/get_process";

    const auto started = std::chrono::steady_clock::now();
    auto reply = request(Call{.url = url, .body = "20001", .token = "t"});
    EXPECT_EQ(reply.status, 408);
    EXPECT_EQ(reply.body, "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms) << "answered before the statement ended";

    reply = request(Call{.url = url, .body = "20001", .token = "t"});
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":{"process_number":20001,)"))
        << reply.body;
}

}  // namespace
}  // namespace tessaro::test
