// The customer sub-record routes (/customer/text, /key, /sales_key, /processes, /products, /rm,
// /contact_person) on the sample customers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using CustomerSubRecords = SandboxRoutes;

const std::vector<std::string> list_routes = {"/customer/key",      "/customer/sales_key", "/customer/processes",
                                              "/customer/products", "/customer/rm",        "/customer/contact_person"};

TEST_F(CustomerSubRecords, AnswersTheRecordsOfACustomer) {
    struct Case {
        const char* path;
        std::string body;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"/customer/text", "10001",
         R"("Zuzahlung 10 € bar; Größe 1,82 m – Lieferung bitte vormittags, Hausmeister Öztürk hat Schlüssel.")"},
        {"/customer/key", "10007",
         R"([{"number":"2","description":"Stammkunde"},{"number":"5","description":"Hausbesuch erforderlich"}])"},
        {"/customer/sales_key", "10007",
         R"([{"date":"2024-05-02 15:00:00","action_number":"3","description":"Beratungstag Pflegebetten",)"
         R"("employee_number":"2","employee_name":"tschmidt"}])"},
        // newest first; a process without control and supply type is kept (left joins)
        {"/customer/processes", "10007",
         R"([{"date":"2024-06-01 11:00:00","process_nr":"20006","problem":"Rollator wird nicht mehr benötigt",)"
         R"("agreement":"Rückholung vereinbaren","process_type":"5","process_type_desc":"Rückholung",)"
         R"("supply_type_nr":null,"supply_type_desc":null,"process_control_number":null,)"
         R"("process_control_desc":null,"additional_text":null},)"
         R"({"date":"2024-05-10 14:00:00","process_nr":"20005","problem":"Pflegebett quietscht",)"
         R"("agreement":"Abholung in die Werkstatt","process_type":"3","process_type_desc":"Reparatur",)"
         R"("supply_type_nr":"4","supply_type_desc":"Reparatur","process_control_number":"13",)"
         R"("process_control_desc":"Wartung und STK","additional_text":null}])"},
        {"/customer/products", "10002",
         R"([{"customer_nr":"10002","process_nr":"20004","order_nr":"30002","product_group_nr":"34567",)"
         R"("product_nr":"330","short_desc":"Inko-Vorlage","desc1":"Inkontinenzvorlage Super",)"
         R"("desc2":"Packung mit 10 Stück","desc3":null,"property1":"Saugstärke: super","property2":null,)"
         R"("property3":null,"ean":"4012345000062","pzn":"04567890","lf_article_nr":"BX-INK-S",)"
         R"("short_name":"BANDAGIX","date":"2024-06-05 09:45:00","himi_nr":"15.25.30.0001"}])"},
        // status 1 (at the customer) and 6 (reserved for exchange)
        {"/customer/rm", "10007",
         R"([{"reha_nr":"4703","product_group_nr":"13","short_desc":"Rollator Vital",)"
         R"("product_group_name":"Rollatoren","desc1":"Rollator Vital","desc2":"faltbar","own":"2",)"
         R"("model":"Vital 60","fahrgnr":null,"serial_nr":"SN-2022-004703","register_nr":"815001",)"
         R"("inventory_nr":"INV-4703","reha_status_desc":"beim Kunden"},)"
         R"({"reha_nr":"4708","product_group_nr":"14","short_desc":"PB Basic","product_group_name":"Pflegebetten",)"
         R"("desc1":"Pflegebett Basic","desc2":"elektrisch verstellbar","own":"1","model":"Basic 1",)"
         R"("fahrgnr":null,"serial_nr":"SN-2019-004708","register_nr":"R-14-0008","inventory_nr":"INV-4708",)"
         R"("reha_status_desc":"Tausch/Rücknahme reserviert"}])"},
        // a supplier's contact (KENNUNG LIE) with the same number is not the customer's
        {"/customer/contact_person", "10007",
         R"([{"name1":"Betreuungsverein Musterstadt e. V.","name2":"Frau Lange",)"
         R"("email":"lange@betreuung.example.de","plz":"12345","place":"Musterstadt","street":"Rathausplatz 2",)"
         R"("phone1":"0301 888000","phone2":null,"alternate_receiver":"1","delivery_address":"0",)"
         R"("description":"Betreuer"}])"},
        // a leading plus is read as the number
        {"/customer/key", "+10007",
         R"([{"number":"2","description":"Stammkunde"},{"number":"5","description":"Hausbesuch erforderlich"}])"},
        {"/customer/text", "+10004", R"("Selbstzahler, zahlt per Rechnung.")"},
        // NULL free text is the empty text, and so is an empty one
        {"/customer/text", "10002", R"("")"},
        {"/customer/text", "10003", "\"" + driver_text("", " ") + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        auto reply = call(c.path, c.body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, success_body(c.data));
    }
}

TEST_F(CustomerSubRecords, JoinsAsEachStatementSays) {
    // Inner joins drop a row whose partner is missing (sample: key 9, employee 99, position 99 of
    // customer 10003; delivery note 40099 of customer 10001); left joins keep it with nulls.
    auto reply = call("/customer/key", "10003");
    EXPECT_EQ(reply.body, success_body(R"([{"number":"4","description":"Newsletter gewünscht"}])"));
    reply = call("/customer/sales_key", "10003");
    EXPECT_EQ(reply.body.find(R"("employee_number":"99")"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find(R"("employee_name":"d'amico"})"), std::string::npos) << reply.body;
    reply = call("/customer/contact_person", "10003");
    EXPECT_EQ(reply.body, success_body("[]"));
    // Products of 10001: two of delivery note 40001, the article without supplier of 40002 with
    // short_name null; not the position of the missing delivery note 40099.
    reply = call("/customer/products", "10001");
    EXPECT_EQ(reply.status, 200);
    std::vector<std::string> products;
    for (std::size_t at = 0; (at = reply.body.find(R"("short_desc":)", at)) != std::string::npos; ++at)
        products.push_back(reply.body.substr(at, reply.body.find(',', at) - at));
    EXPECT_EQ(products,
              (std::vector<std::string>{R"("short_desc":"Rollator Leicht")", R"("short_desc":"Rollatortasche")",
                                        R"("short_desc":"Stockhalter")"}));
    EXPECT_NE(reply.body.find(R"("short_name":null,"date":"2024-03-22 15:30:00")"), std::string::npos);
    // Processes of 10001 newest first.
    reply = call("/customer/processes", "10001");
    EXPECT_NE(reply.body.find(R"("process_nr":"20003")"), std::string::npos);
    EXPECT_LT(reply.body.find(R"("process_nr":"20003")"), reply.body.find(R"("process_nr":"20002")"));
    EXPECT_LT(reply.body.find(R"("process_nr":"20002")"), reply.body.find(R"("process_nr":"20001")"));
}

TEST_F(CustomerSubRecords, EmptyListsAndRefusals) {
    for (const auto& path : list_routes) {
        SCOPED_TRACE(path);
        check(path,
              {
                  {"customer without such records", "10091", 200, success_body("[]")},
                  {"customer that does not exist", "99999", 200, success_body("[]")},
                  {"letters", "abc", 400, failure_body("Ungültige Kundennummer abc")},
                  {"empty body", "", 400, failure_body("Ungültige Kundennummer ")},
                  {"negative", "-10001", 400, failure_body("Ungültige Kundennummer -10001")},
                  {"blank before", " 10001", 400, failure_body("Ungültige Kundennummer  10001")},
                  {"one above the 32-bit range", "4294967296", 400, failure_body("Ungültige Kundennummer 4294967296")},
                  {"JSON number", "10001.0", 400, failure_body("Ungültige Kundennummer 10001.0")},
              });
        // The body with a line break is answered as received (escaped in JSON).
        auto reply = call(path, "10001\n");
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body, failure_body("Ungültige Kundennummer 10001\\n"));
    }
    check("/customer/text", {
                                {"customer that does not exist", "99999", 400, failure_body("Kunde nicht gefunden")},
                                {"largest number", "4294967295", 400, failure_body("Kunde nicht gefunden")},
                                {"letters", "abc", 400, failure_body("Ungültige Kundennummer abc")},
                                {"customer without free text", "10091", 200, success_body(R"("")")},
                            });
}

using CustomerSubRecordJoins = FreshSandbox;

TEST_F(CustomerSubRecordJoins, AidsNeedTheirStatusButNotTheirGroup) {
    // Without the product group of aid 4703 it is still listed; without status 6 aid 4708 is not.
    execute("DELETE FROM Warengruppe WHERE WarengruppeNr = 13; DELETE FROM REHASTATUS WHERE STATUS = 6");
    auto reply = call("/customer/rm", "10007");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find(R"("reha_nr":"4703","product_group_nr":"13","short_desc":"Rollator Vital",)"
                              R"("product_group_name":null,)"),
              std::string::npos)
        << reply.body;
    EXPECT_EQ(reply.body.find(R"("reha_nr":"4708")"), std::string::npos) << reply.body;
}

TEST_F(CustomerSubRecordJoins, ProcessesKeepMissingTypesAndProductsNeedTheirArticle) {
    execute("DELETE FROM Vorgangsarten WHERE Vorgangsart = 3; DELETE FROM Artikel WHERE IntArtikelNr = 6");
    auto reply = call("/customer/processes", "10007");
    EXPECT_NE(reply.body.find(R"("process_nr":"20005",)"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find(R"("process_type":"3","process_type_desc":null,)"), std::string::npos) << reply.body;
    EXPECT_EQ(call("/customer/products", "10002").body, success_body("[]"));
}

TEST_F(CustomerSubRecordJoins, AStatementThatFailsAnswers500) {
    execute("ALTER TABLE Ansprech RENAME TO Ansprech_alt");
    auto reply = call("/customer/contact_person", "10001");
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":false,"message":"State: )")) << reply.body;
}

}  // namespace
}  // namespace tessaro::test
