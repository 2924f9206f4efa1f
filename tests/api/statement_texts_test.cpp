// The statements of the routes: each text exactly as the business database has always been sent
// it. The write routes whose column lists are built, for requests with some members and without
// others; and every statement that every route's request example sends, in order, against the list
// in statement_texts.txt (set TESSARO_STATEMENT_TEXTS to a file name to have the texts sent written
// there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "api/route.hpp"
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

// "<route>" then "  <statement>" for each statement it sent; a time stamp written into the text
// (the time of the request) as '<now>'.
std::string route_statements(const std::string& route, const std::vector<std::string>& sent) {
    static const std::regex time_stamp("'\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}'");
    std::string lines = route + "\n";
    for (const auto& statement : sent) lines += "  " + std::regex_replace(statement, time_stamp, "'<now>'") + "\n";
    return lines;
}

// Requests beyond the examples, for the other ways of the routes that build statements (their
// answers do not matter here).
const std::vector<std::pair<std::string, std::string>> further_requests = {
    {"/update_rehamittel_status",
     R"({"reha_nr":4702,"employee_number":3,"order_number":30008,"customer_number":10008})"},
    {"/update_rmauftrag", R"({"reha_nr":4702,"order_nr":30001})"},
    {"/insert_wv", R"({"sector":"AU","fall_nr":30001,"employee_number":1,"order_start_date":"2025-01-02",)"
                   R"("timespan":14,"date":"2025-01-16","desc":"Nachfassen","to_wv_group_number":1})"},
    {"/update_order_status",
     R"({"order_nr":30002,"employee_nr":1,"date":"2025-01-01","text":"t","set_order_status_nr":4,)"
     R"("delete_order_status_nr":2})"},
    {"/update_process", R"({"process_nr":20003,"logged_in_employee_nr":7,"problem":"p"})"},
    {"/update_process", R"({"process_nr":20001,"logged_in_employee_nr":7,"classification":5})"},
    {"/get_article", "\"001230004\""},
    {"/get_prescriber", R"({"prescriber_nr":1,"ik_nr":123456789})"},
    {"/get_customer", R"({"customer_number":10001})"},
    {"/get_processes", R"({"classification":7})"},
    {"/get_sequence_control", "{}"},
    {"/files/copy", R"({"filter":{"file_nr":12003,"int_nr":10001},"copy":true,"new_file":{"int_nr":10002}})"},
    {"/files/copy", R"({"filter":{"file_nr":12003},"copy":false,"new_file":{}})"},
    {"/update_customer_key", R"({"customer_number":10001,"customer_key_nr":1,"delete":true})"},
    {"/insert_rm", R"({"status":1,"product_group_number":"12"})"},
    {"/update_rm", R"({"reha_nr":4701,"status":2,"product_group_number":"12"})"},
    // the numbers per branch
    {"/execute_query", "UPDATE ProgrammSchalter SET Wert = 1 WHERE LfdNr = 1"},
    {"/insert_process", R"({"branch_nr":1,"status_nr":1})"},
    // the booking taken back; a booking on the branch that keeps the stock
    {"/book_material_position", R"({"pos_id":1,"book":false,"employee_nr":1})"},
    {"/book_material_position", R"({"pos_id":4,"book":true,"employee_nr":2})"},
};

TEST(StatementTexts, EveryRouteExampleSendsTheStatementsItAlwaysSent) {
    Service service;
    TempDir scratch;
    const std::string command = "'" TESSARO_SOURCE_DIR "/scripts/sandbox-db' '" + (scratch.path / "x.db").string() +
                                "' --documents '" + (service.dir() / "documents").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<std::pair<std::string, std::string>> requests;  // path, body (none for GET)
    for (const auto& route : api::routes()) {
        const api::RouteDoc* doc = nullptr;
        for (const auto& d : api::route_docs())
            if (d.path == route.path) doc = &d;
        ASSERT_NE(doc, nullptr) << route.path;
        if (doc->area == api::Area::certificates) continue;
        requests.emplace_back(route.path, route.method == api::Method::get ? "" : std::string(doc->request));
    }
    const std::size_t examples = requests.size();
    requests.insert(requests.end(), further_requests.begin(), further_requests.end());

    std::string sent;
    std::size_t before = 0;  // the statements of the requests before
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const auto& [path, body] = requests[r];
        const auto reply = body.empty() ? get(service, path) : post(service, path, body);
        if (r < examples) {
            EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
        }
        // The log is written by a thread of its own: a statement of its own after each request's
        // (an aid number no aid has) closes that request's statements.
        const std::string mark_nr = std::to_string(900000 + r);
        (void)post(service, "/get_stk", R"({"reha_nr":)" + mark_nr + "}");
        const std::string mark = "[RehaSTK].[RehaNr] = " + mark_nr;
        EXPECT_TRUE(service.wait_for_log(mark));
        auto statements = service.statements();
        std::vector<std::string> of_request;
        for (std::size_t i = before; i < statements.size(); ++i) {
            if (statements[i].ends_with(mark)) {
                before = i + 1;
                break;
            }
            of_request.push_back(statements[i]);
        }
        sent += route_statements(path, of_request);
    }

    if (const char* record = std::getenv("TESSARO_STATEMENT_TEXTS")) std::ofstream(record) << sent;
    std::ifstream file(TESSARO_SOURCE_DIR "/tests/api/statement_texts.txt");
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);) expected.push_back(line);
    std::istringstream lines(sent);
    std::vector<std::string> actual;
    for (std::string line; std::getline(lines, line);) actual.push_back(line);
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1 << " of statement_texts.txt";
    EXPECT_EQ(actual.size(), expected.size());
}

}  // namespace
}  // namespace tessaro::test
