// The texts a route answers unconverted, through each driver stack, for every column type the
// business database has: FreeTDS converts the server's binary values to text in its own way.
#include <gtest/gtest.h>

#include <string>

#include "../support.hpp"

namespace tessaro::test {
namespace {

const std::string table =
    "CREATE TABLE Formen (nr INT, i INTEGER, m MONEY, n NUMERIC(10,2), d DATETIME, dt DATE, c CHAR(5), "
    "v VARCHAR(20), b BIT, f FLOAT, r REAL, t TEXT);"
    "INSERT INTO Formen VALUES (1, 42, 12.5, 12.5, '2024-03-05 14:07:09', '2024-03-05', 'ab', 'x', 1, 0.1, 8.4, "
    "'€ äß');"
    "INSERT INTO Formen VALUES (2, -7, 100, -0.5, '2024-03-05 00:00:00.5', '1999-12-31', 'abcde', '', 0, 2, 100, NULL);"
    "INSERT INTO Formen (nr) VALUES (3);";
const std::string query = "SELECT i, m, n, d, dt, c, v, b, f, r, t FROM Formen ORDER BY nr";

std::string answer(DriverStack stack) {
    Service service(Service::Options{.driver = stack});
    execute_sql(service.database(), table);
    auto reply = post(service, "/execute_query", query);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.body;
}

TEST(TdsValueForms, EachDriverStackWritesTheColumnTypesInItsOwnWay) {
    SKIP_FOR_WINDOWS_PROGRAM(
        "the Linux FreeTDS driver inside Wine takes Wine's UTF-8 locale as its client charset; a Windows host uses a "
        "Windows driver");
    const std::string nulls = R"([null,null,null,null,null,null,null,null,null,null,null])";
    EXPECT_EQ(answer(DriverStack::sandbox),
              R"({"success":true,"message":null,"data":[[)"
              R"(["42","12.50","12.50","2024-03-05 14:07:09","2024-03-05","ab","x","1","0.1","8.4","€ äß"],)"
              R"(["-7","100.00","-0.50","2024-03-05 00:00:00.5","1999-12-31","abcde","","0","2.0","100.0",null],)" +
                  nulls + "]]}");
    // DATETIME with milliseconds, MONEY with four decimals, CHAR padded with blanks, FLOAT with 17
    // significant digits and whole values without a point, an empty text as one blank.
    EXPECT_EQ(answer(DriverStack::freetds),
              R"({"success":true,"message":null,"data":[[)"
              R"(["42","12.5000","12.50","2024-03-05 14:07:09.000","2024-03-05","ab   ","x","1",)"
              R"("0.10000000000000001","8.4000000000000004","€ äß"],)"
              R"(["-7","100.0000","-0.50","2024-03-05 00:00:00.500","1999-12-31","abcde"," ","0","2","100",null],)" +
                  nulls + "]]}");
}

}  // namespace
}  // namespace tessaro::test
