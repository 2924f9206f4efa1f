// An odbcinst.ini of the test's own (ODBCSYSINI) that turns the driver manager's connection pooling
// on: the service keeps its contract, one connection per statement, and says so in its log. The
// driver is named by its section there, as an admin registers it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sandbox_routes.hpp"

namespace tessaro::test {
namespace {

TEST(DriverManagerPooling, PoolingInOdbcinstIniDoesNotPoolTheServicesConnections) {
    SKIP_FOR_WINDOWS_PROGRAM("on Windows the service calls the system's driver manager, which reads no odbcinst.ini");
    const bool freetds = driver_stack_from_environment() == DriverStack::freetds;
    TempDir database;
    make_sandbox_db(database.path / "sandbox.db");
    std::unique_ptr<TdsSandbox> tds;
    if (freetds) tds = std::make_unique<TdsSandbox>(database.path / "sandbox.db");
    // Driver64 comes before Driver (a 64-bit process); FreeTDS's library is named without its
    // directory, as Debian registers it: it is found in the driver manager's driver directory.
    TempDir odbc;
    write_file(odbc.path / "odbcinst.ini", "[ODBC]\nPooling = Yes\n\n[Tessaro Pooled]\nDriver64 = " +
                                               std::string(freetds ? "libtdsodbc.so" : sandbox_driver()) +
                                               "\nDriver = /nonexistent/driver.so\nCPTimeout = 600\n");
    const std::string database_members =
        freetds ? R"("db_driver_name":"Tessaro Pooled","db_ip":"127.0.0.1","db_port":")" + std::to_string(tds->port()) +
                      R"(","db_name":"tarvo97","db_user":"sa","db_pw":"",)"
                : R"("db_driver_name":"Tessaro Pooled","db_ip":"localhost","db_port":"5000","db_name":")" +
                      (database.path / "sandbox.db").string() + R"(","db_user":"","db_pw":"",)";
    std::vector<std::string> environment = {"ODBCSYSINI=" + odbc.path.string()};
    if (freetds) environment.push_back("TDSVER=5.0");
    Service service(Service::Options{.database_members = database_members, .environment = environment});

    auto lookup = post(service, "/get_process", "20001");
    EXPECT_EQ(lookup.status, 200) << lookup.body;

    // What one statement leaves on its connection is gone for the next: a pooled connection would
    // still hold the temporary table.
    auto created = post(service, "/execute_query", "CREATE TEMP TABLE scratch (n INTEGER)");
    EXPECT_EQ(created.status, 200) << created.body;
    auto read = post(service, "/execute_query", "SELECT n FROM scratch");
    EXPECT_EQ(read.status, 500) << read.body;
    if (freetds) {
        // And the server logs every statement in anew: each login has the next session number.
        const auto spid = [&] {
            auto reply = post(service, "/execute_query", "select @@spid");
            const auto at = reply.body.find("[[[\"");
            return at == std::string::npos ? 0ul : std::stoul(reply.body.substr(at + 4));
        };
        const unsigned long first = spid();
        EXPECT_EQ(spid(), first + 1);
    }
    EXPECT_TRUE(service.wait_for_log("odbcinst.ini turns the driver manager's connection pooling on")) << service.log();
}

}  // namespace
}  // namespace tessaro::test
