// The statements of the write routes whose column lists are built: each text exactly as the
// business database has always been sent it, for requests with some members and without others.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sandbox_routes.hpp"

namespace tessaro::test {
namespace {

struct TextCase {
    const char* name;
    std::string path;
    std::string body;
    std::string statement;  // the whole text of the statement the request sends, as logged
};

TEST(StatementTexts, AreAsEverBefore) {
    Service service;
    const std::vector<TextCase> cases = {
        {"update_customer", "/update_customer",
         R"({"customer_nr":10001,"name2":"Neu","kknr":2,"iban":"DE11","prescriber_nr":null})",
         "UPDATE Kunden SET NAME2 = ?, KURZNAME = ?, KKNR = 2, iban = ? WHERE KundenNr = 10001"},
        {"update_material_list_position", "/update_material_list_position",
         R"({"id":3,"order_nr":30006,"purchasing_price_net":12.345,"remark":"x"})",
         "UPDATE AuftragPosWW SET AuftragNr=30006, EkNetto=12.345, Bemerkung=? WHERE Id=3"},
        {"update_process", "/update_process",
         R"({"process_nr":20003,"logged_in_employee_nr":7,"problem":"p","branch_nr":2})",
         "UPDATE Vorgang SET UpdDatum = ?, MitarbeiterNrUpd = 7, Problem = ?, FilialeNr = 2 WHERE VorgangNr = "
         "20003"},
        {"insert_stk", "/insert_stk", R"({"reha_nr":4702,"stk_type_nr":3,"stk_days":90})",
         "INSERT INTO RehaSTK (RehaNr, STKArtNr, STKDurchfuehren, STKTage, Vorschlag) VALUES (4702, 3, NULL, 90, "
         "NULL)"},
        {"insert_stk_proposal", "/insert_stk", R"({"reha_nr":4703,"stk_type_nr":1,"proposal_at":"2025-01-31"})",
         "INSERT INTO RehaSTK (RehaNr, STKArtNr, STKDurchfuehren, STKTage, Vorschlag) VALUES (4703, 1, NULL, NULL, "
         "?)"},
        {"insert_customer", "/insert_customer", R"({"p_level":"1","name1":"Text"})",
         "INSERT INTO Kunden (KundenNr, KURZNAME, NAME1, NAME2, NAME3, NAME4, HTTP, EMAIL, STRASSE, POSTFACH, LKZ, "
         "PLZ, ORT, TELEFON1, TELEFON2, TELEFAX, ZUTEXT, KGEBDAT, STATUS, KKNR, MGL_NR1, VerordnerNr, VermittlerNr, "
         "p_stufe, ErwStatus, Per_Chipkarte, kuka_nr, Krankenhausaufnahme, Krankenhausentlassung, "
         "Zuzahlungsbefreiung, ZuzahlBefreiung_von, ZuzahlBefreiung_bis, Kunde_seit, Fremdreferenz, iban, bicswift, "
         "mitarbeiter_anlage, PflegeGrad, KTGruppeNr) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
         "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = post(service, c.path, c.body);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_TRUE(service.wait_for_log("SQL: " + c.statement)) << [&] {
            std::string sent;
            for (const auto& s : service.statements()) sent += "\n  " + s;
            return "sent:" + sent;
        }();
    }
}

}  // namespace
}  // namespace tessaro::test
