// The first form of the connection string, for the vendor's driver ("Sybase ASE ODBC Driver":
// NetworkAddress=host,port;Db=...;Charset=iso_1;), with that driver name mapped to FreeTDS in an
// odbcinst.ini of the test's own: FreeTDS understands Uid and Pwd of it and ignores NetworkAddress,
// Db and Charset, so it finds the server only through its own settings (TDSHOST and TDSPORT).
#include <gtest/gtest.h>

#include <string>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

std::filesystem::path sandbox_in(const TempDir& dir) {
    make_sandbox_db(dir.path / "sandbox.db");
    return dir.path / "sandbox.db";
}

class TdsConnectionString : public ::testing::Test {
protected:
    // A service whose driver is "Sybase ASE ODBC Driver", FreeTDS under that name, with `environment`.
    std::unique_ptr<Service> service(std::vector<std::string> environment) {
        environment.push_back("ODBCSYSINI=" + odbc.path.string());
        environment.push_back("TDSVER=5.0");
        write_file(odbc.path / "odbcinst.ini", "[Sybase ASE ODBC Driver]\nDriver = " + freetds_driver() + "\n");
        return std::make_unique<Service>(Service::Options{
            .database_members = R"("db_driver_name":"Sybase ASE ODBC Driver","db_ip":"127.0.0.1","db_port":")" +
                                std::to_string(tds.port()) + R"(","db_name":"tarvo97","db_user":"sa","db_pw":"",)",
            .environment = std::move(environment)});
    }
    TempDir database;
    TempDir odbc;
    TdsSandbox tds{sandbox_in(database)};
};

TEST_F(TdsConnectionString, FreeTdsIgnoresNetworkAddressAndFindsNoServer) {
    auto s = service({});
    auto reply = post(*s, "/get_process", "20001");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("State: 08001, Native error: 0, Message: [FreeTDS][SQL Server]Unable to "
                                       "connect to data source"));
}

TEST_F(TdsConnectionString, WithTheServerInFreeTdsSettingsTheFirstFormServes) {
    auto s = service({"TDSHOST=127.0.0.1", "TDSPORT=" + std::to_string(tds.port())});
    auto reply = post(*s, "/get_process", "20001");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":{"process_number":20001,)"))
        << reply.body;
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// The second form names no protocol version: FreeTDS tries TDS 7.4 first, the server (as the
// business database's) closes that connection, and FreeTDS logs in again with TDS 5.0.
TEST(TdsProtocolVersion, WithoutAVersionFreeTdsFallsBackToTds5OnASecondConnection) {
    Service service(Service::Options{.driver = DriverStack::freetds, .environment = {"TDSVER=auto"}});
    auto reply = post(service, "/get_process", "20001");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":{"process_number":20001,)"))
        << reply.body;
}

}  // namespace
}  // namespace tessaro::test
