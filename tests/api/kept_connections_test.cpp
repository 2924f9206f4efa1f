// Kept database connections (db_keep_connections) in the real service, on the driver stack of the
// test run: which requests connect, which reuse a kept connection, which close theirs, as the
// counters of /metrics show and, through FreeTDS, as the TDS stand-in sees it (every login gets
// the next session number, @@spid; a closed connection leaves its socket table).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sandbox_routes.hpp"

namespace tessaro::test {
namespace {

const std::string rehamittel_body =
    R"({"number":"815001","search_reha_nr":false,"search_register_number":true,"search_inventory_number":false})";

// The value of one sample of a metrics text ("name" or "name{labels}"), -1 when absent.
double sample(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(name + " ")) return std::stod(line.substr(name.size() + 1));
    return -1;
}

// Established TCP connections from this host to 127.0.0.1:port (the client's side of each).
int connections_to(unsigned short port) {
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    int count = 0;
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "01" && remote.ends_with(wanted)) ++count;
    }
    return count;
}

class KeptConnections : public ::testing::Test {
protected:
    // A service whose config.json has `members` besides the database's and the admin address.
    void start(const std::string& members, std::vector<std::string> environment = {}) {
        admin_port = free_port();
        std::string all = "\"admin_address\":\"127.0.0.1:" + std::to_string(admin_port) + "\"";
        if (!members.empty()) all += "," + members;
        service = std::make_unique<Service>(Service::Options{.config_members = all, .environment = environment});
    }
    std::string metrics() const {
        return request(Call{"GET", "http://127.0.0.1:" + std::to_string(admin_port) + "/metrics"}).body;
    }
    double opened() const { return sample(metrics(), "tessaro_sql_connections_opened_total"); }
    double reused() const { return sample(metrics(), "tessaro_sql_connections_reused_total"); }
    double kept() const { return sample(metrics(), "tessaro_sql_connections_kept"); }
    double discarded(const std::string& reason) const {
        return sample(metrics(), "tessaro_sql_connections_discarded_total{reason=\"" + reason + "\"}");
    }
    Reply lookup() const { return post(*service, "/get_rehamittel", rehamittel_body); }
    bool freetds() const { return service->driver() == DriverStack::freetds; }
    // The stand-in's session number of a new connection (through FreeTDS only).
    unsigned long spid() const {
        auto reply = post(*service, "/execute_query", "select @@spid");
        EXPECT_EQ(reply.status, 200) << reply.body;
        const auto at = reply.body.find("[[[\"");  // data: [[["<spid>"]]]
        return at == std::string::npos ? 0 : std::stoul(reply.body.substr(at + 4));
    }
    // Waits up to 10 s for `done`.
    template <class F>
    static bool eventually(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    unsigned short admin_port = 0;
    std::unique_ptr<Service> service;
};

TEST_F(KeptConnections, WithoutTheSettingEveryStatementConnects) {
    start("");
    const unsigned long first = freetds() ? spid() : 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lookup().status, 200);
    EXPECT_EQ(reused(), 0);
    EXPECT_EQ(kept(), 0);
    EXPECT_EQ(opened(), freetds() ? 4 : 3);
    if (freetds()) {
        EXPECT_EQ(spid(), first + 4);  // three logins for three lookups
    }
}

TEST_F(KeptConnections, SequentialRequestsShareOneConnection) {
    start(R"("db_keep_connections":"4")");
    const unsigned long first = freetds() ? spid() : 0;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lookup().status, 200);
    EXPECT_EQ(reused(), 4);
    EXPECT_EQ(kept(), 1);
    if (freetds()) {
        EXPECT_EQ(spid(), first + 2);  // one login for five lookups
        EXPECT_EQ(connections_to(service->tds()->port()), 1);
    }
}

TEST_F(KeptConnections, AtMostTheConfiguredNumberStaysIdle) {
    start(R"("db_keep_connections":"2")");
    std::vector<std::future<void>> clients;
    for (int c = 0; c < 8; ++c)
        clients.push_back(std::async(std::launch::async, [&] {
            for (int i = 0; i < 10; ++i) EXPECT_EQ(lookup().status, 200);
        }));
    for (auto& client : clients) client.get();
    EXPECT_LE(kept(), 2);
    EXPECT_GE(kept(), 1);
    EXPECT_EQ(opened() + reused(), 80);
    // Never more were kept: none had to be given up for the number.
    EXPECT_EQ(discarded("changed"), 0);
    if (freetds()) {
        EXPECT_EQ(connections_to(service->tds()->port()), kept());
    }
}

TEST_F(KeptConnections, AFailedStatementsConnectionIsClosed) {
    start(R"("db_keep_connections":"4")");
    execute_sql(service->database(), "ALTER TABLE Rehamittel RENAME TO Rehamittel_weg");
    EXPECT_EQ(lookup().status, 500);
    EXPECT_EQ(kept(), 0);
    execute_sql(service->database(), "ALTER TABLE Rehamittel_weg RENAME TO Rehamittel");
    EXPECT_EQ(lookup().status, 200);
    EXPECT_EQ(opened(), 2);
    EXPECT_EQ(kept(), 1);
}

// The most harmful fault a kept connection could bring: a failed write's session kept with its
// transaction and table lock, holding up every later writer.
TEST_F(KeptConnections, AFailedWritesSessionIsClosedWithItsLock) {
    start(R"("db_keep_connections":"4")");
    const std::string body =
        R"({"sector":"AU","fall_nr":30001,"employee_number":1,"order_start_date":"2025-01-02","timespan":14,)"
        R"("date":"2025-01-16","desc":"Nachfassen","to_wv_group_number":1})";
    execute_sql(service->database(),
                "CREATE TRIGGER fail_member BEFORE INSERT ON Wiedervorlagen WHEN NEW.MitarbeiterNr = 5 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(post(*service, "/insert_wv", body).status, 500);
    const double kept_after_failure = kept();
    execute_sql(service->database(), "DROP TRIGGER fail_member");
    const auto started = std::chrono::steady_clock::now();
    auto reply = post(*service, "/insert_wv", body);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));  // no lock to wait for
    EXPECT_EQ(scalar(service->database(), "SELECT MAX(WVZusatzNr) FROM WVZusatz"), "58");
    // The group's members were read on a connection that the session then took: none is left.
    EXPECT_EQ(kept_after_failure, 0);
}

TEST_F(KeptConnections, ExecuteQueryNeitherReusesNorKeeps) {
    start(R"("db_keep_connections":"4")");
    EXPECT_EQ(lookup().status, 200);
    ASSERT_EQ(kept(), 1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(post(*service, "/execute_query", "SELECT 1").status, 200);
    EXPECT_EQ(opened(), 3);
    EXPECT_EQ(reused(), 0);
    EXPECT_EQ(kept(), 1);
    if (freetds()) {
        const unsigned long one = spid();
        EXPECT_EQ(spid(), one + 1);
    }
}

TEST_F(KeptConnections, QueryModeNeitherReusesNorKeeps) {
    if (driver_stack_from_environment() != DriverStack::freetds)
        GTEST_SKIP() << "the session numbers of the stand-in show the connections";
    start(R"("db_keep_connections":"4")");
    service->terminate();
    write_file(service->dir() / "in.sql", "select @@spid;\nselect @@spid;\n");
    const auto ran = run_program(service->dir(), {"-i", "in.sql", "-o", "out.txt"});
    ASSERT_EQ(ran.status, 0) << ran.output;
    const std::string first = read_file(service->dir() / "out_0.txt");
    const std::string second = read_file(service->dir() / "out_1.txt");
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
}

TEST_F(KeptConnections, AChangedConnectionStringClosesTheKeptOnes) {
    start(R"("db_keep_connections":"4")");
    EXPECT_EQ(lookup().status, 200);
    ASSERT_EQ(kept(), 1);
    // db_user is ignored by both driver stacks here; the connection string changes with it.
    std::string config = read_file(service->dir() / "config.json");
    const std::string user = freetds() ? R"("db_user": "sa")" : R"("db_user": "")";
    ASSERT_NE(config.find(user), std::string::npos) << config;
    config.replace(config.find(user), user.size(), R"("db_user": "other")");
    write_file(service->dir() / "config.json", config);
    EXPECT_EQ(lookup().status, 200);
    EXPECT_EQ(discarded("changed"), 1);
    EXPECT_EQ(opened(), 2);
    EXPECT_EQ(kept(), 1);
    if (freetds()) {
        EXPECT_EQ(connections_to(service->tds()->port()), 1);
    }
}

TEST_F(KeptConnections, AnIdleOneIsClosedAfterTheKeepSeconds) {
    start(R"("db_keep_connections":"4","db_keep_seconds":"1")");
    const auto kept_at = std::chrono::steady_clock::now();
    EXPECT_EQ(lookup().status, 200);
    EXPECT_TRUE(eventually([&] { return discarded("idle") == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - kept_at, std::chrono::seconds(1));
    EXPECT_EQ(kept(), 0);
    if (freetds()) {
        EXPECT_TRUE(eventually([&] { return connections_to(service->tds()->port()) == 0; }));
    }
}

TEST_F(KeptConnections, ADeadOneIsFoundBeforeUseAndNeverUsed) {
    start(R"("db_keep_connections":"4")");
    EXPECT_EQ(lookup().status, 200);
    ASSERT_EQ(kept(), 1);
    std::unique_ptr<TdsSandbox> restarted;
    if (freetds()) {
        // The server restarts: every connection it had is gone.
        const unsigned short port = service->tds()->port();
        service->tds()->stop();
        restarted = std::make_unique<TdsSandbox>(service->database(), std::vector<std::string>{}, port);
    } else {
        // The database is restored under its name: connections to the old file are dead.
        const auto restored = service->dir() / "restored.db";
        make_sandbox_db(restored);
        std::filesystem::remove(service->database().string() + "-wal");
        std::filesystem::remove(service->database().string() + "-shm");
        std::filesystem::rename(restored, service->database());
    }
    auto reply = lookup();
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(discarded("dead"), 1);
    EXPECT_EQ(opened(), 2);
}

// A statement fails on a kept connection that the server drops while it runs: it is not sent
// again on another connection (it would succeed there: the stand-in drops only the first).
TEST_F(KeptConnections, AStatementIsNeverSentTwice) {
    if (driver_stack_from_environment() != DriverStack::freetds) GTEST_SKIP() << "the stand-in drops connections";
    admin_port = free_port();
    service = std::make_unique<Service>(Service::Options{
        .config_members =
            "\"admin_address\":\"127.0.0.1:" + std::to_string(admin_port) + "\",\"db_keep_connections\":\"4\"",
        .tds_args = {"--drop-on", "rm.inventarnr = "}});
    EXPECT_EQ(lookup().status, 200);
    ASSERT_EQ(kept(), 1);
    const std::string by_inventory =
        R"({"number":"INV-4703","search_reha_nr":false,"search_register_number":false,"search_inventory_number":true})";
    EXPECT_EQ(post(*service, "/get_rehamittel", by_inventory).status, 500);
    EXPECT_EQ(reused(), 1);
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(kept(), 0);
}

TEST_F(KeptConnections, SettingsThatAreNoWholeNumbersEndTheStart) {
    for (const std::string member : {R"("db_keep_connections":"viele")", R"("db_keep_seconds":"-5")"}) {
        Service s(Service::Options{.config_members = member, .wait_listening = false});
        EXPECT_EQ(s.wait_exit(), 1) << member;
        const std::string name = member.substr(1, member.find('"', 1) - 1);
        EXPECT_NE(read_file(s.dir() / "output.txt").find(name + " in config.json must be a whole number of 0 or more"),
                  std::string::npos)
            << read_file(s.dir() / "output.txt");
    }
}

}  // namespace
}  // namespace tessaro::test
