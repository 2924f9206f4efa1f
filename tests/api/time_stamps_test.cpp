// The time stamps the routes write are UTC whatever the time zone of the service's process; only a
// filed document's date is the server's local time. The service runs 9:30 hours east of UTC (no
// daylight saving), so that no local time passes for UTC.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "sandbox_routes.hpp"

namespace tessaro::test {
namespace {

constexpr std::time_t local_offset = (9 * 60 + 30) * 60;

// "%Y-%m-%d %H:%M:%S" of `t` seconds since the epoch, read as UTC.
std::string stamp(std::time_t t) {
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

struct StampCase {
    const char* name;
    std::string path;
    std::string body;
    std::vector<std::string> stamps;  // queries of the stamps the request writes
    bool local = false;               // the server's local time
};

TEST(TimeStamps, AreUtcButADocumentsDate) {
    Service service(Service::Options{.environment = {"TZ=TST-9:30"}});
    const std::string latest_movement = "SELECT Datum FROM REHABEWEGUNGEN ORDER BY rowid DESC LIMIT 1";
    const std::vector<StampCase> cases = {
        {"insert_customer",
         "/insert_customer",
         R"({"p_level":"1","name1":"Zeitstempel"})",
         {"SELECT Kunde_seit FROM Kunden WHERE NAME1 = 'Zeitstempel'",
          "SELECT Datum FROM Protokoll WHERE Tabelle = 'Kunden' ORDER BY rowid DESC LIMIT 1"}},
        {"insert_rm",
         "/insert_rm",
         R"({"status":1,"product_group_number":"12"})",
         {"SELECT DATUM_ANL FROM Rehamittel ORDER BY REHANR DESC LIMIT 1"}},
        {"insert_rm_movement",
         "/insert_rm_movement",
         R"({"reha_nr":4705,"employee_number":3,"storage_place_number_from":2,"storage_place_number_to":3})",
         {latest_movement}},
        {"return_rm", "/return_rm", R"({"fall_v_nr":1230,"employee_number":3,"order_nr":30001})", {latest_movement}},
        {"update_rehamittel_status",
         "/update_rehamittel_status",
         R"({"reha_nr":4701,"employee_number":2,"storage_place_number":2})",
         {latest_movement}},
        {"update_process",
         "/update_process",
         R"({"process_nr":20003,"logged_in_employee_nr":7,"classification":5})",
         {"SELECT UpdDatum FROM Vorgang WHERE VorgangNr = 20003",
          "SELECT Datum FROM VorgangKlassProt ORDER BY VorgangKlassProtNr DESC LIMIT 1"}},
        {"update_process_text",
         "/update_process_text",
         R"({"process_nr":20001,"logged_in_employee_nr":7,"text":"A"})",
         {"SELECT UpdDatum FROM Vorgang WHERE VorgangNr = 20001"}},
        {"book_material_position",
         "/book_material_position",
         R"({"pos_id":1,"book":true,"employee_nr":5})",
         {"SELECT Datum FROM ArtikelBewegung ORDER BY rowid DESC LIMIT 1"}},
        {"files_upload",
         "/files/upload",
         R"({"identifier":"KUN","int_nr":10001,"employee_number":1,"filename":"a.txt","description":"d",)"
         R"("base64":"eA=="})",
         {"SELECT Datum FROM StammdatenDateien ORDER BY StammDatenDateiNr DESC LIMIT 1"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::time_t shift = c.local ? local_offset : 0;
        const std::string before = stamp(std::time(nullptr) + shift);
        const Reply reply = post(service, c.path, c.body);
        const std::string after = stamp(std::time(nullptr) + shift);
        EXPECT_EQ(reply.status, 200) << reply.body;
        for (const auto& query : c.stamps) {
            const std::string written = scalar(service.database(), query);
            EXPECT_TRUE(before <= written && written <= after)
                << query << ": " << written << " not in [" << before << ", " << after << "]";
        }
    }
}

}  // namespace
}  // namespace tessaro::test
