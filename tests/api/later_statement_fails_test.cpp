// Every route that writes to the database, with a later statement of the request failing: the
// answer is the database's error, and nothing of the request stays (no row of any table, no file);
// once the fault is gone the same request goes through. One row per route and fault.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/route.hpp"
#include "files/document_fixture.hpp"
#include "sandbox_routes.hpp"
#include "write_guarantees.hpp"

namespace tessaro::test {
namespace {

const std::string full_aid =
    R"({"status":2,"product_group_number":"13","short_description":"Rollator Neu","description1":"Rollator",)"
    R"("description2":"faltbar","model":"Vital 70","fahrg_nr":"FG-1","serien_nr":"SN-1","seat_width":"46 cm",)"
    R"("build_year":"2025","register_number":"R-13-0100","branch_nr":2,"himi_nr":"10.50.04.0003",)"
    R"("description3":"mit Korb","condition":1,"new_value":310,"inventory_number":"INV-NEU")";

// Order 900 with two positions bound to aid 1, the second a rental; sums 99.
const std::string order_900 =
    "INSERT INTO auftrag (AuftragNr, SumGNetto) VALUES (900, 99);"
    "INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, GPreisBrutto, GPreisNetto, MWSt_VH0, "
    "Leistungskennziffer, RehaNr, FallVNr, FallVArtNr, RMSperre) VALUES (900, 1, 1, 119, 100, 'V', 0, 1, 2, 3, 1), "
    "(900, 2, 2, 50, 42.02, 'V', 12, 1, 2, 3, 1);";

// Order 900 with a co-payment position and one without (net 0).
const std::string copayment_order_900 =
    "INSERT INTO auftrag (AuftragNr, SumTZ, SumDB1) VALUES (900, 7, 8);"
    "INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, GPreisBrutto, GPreisNetto, MWSt_Satz, Zuzahlung, "
    "MWSt_VH0) VALUES (900, 1, 1, 119.00, 0, 19, 1, 'V'), (900, 2, 2, 53.50, 0, 7, 0, 'H');";

std::string order_status(const std::string& members) {
    return R"({"order_nr":30006,"date":"2024-10-01 09:00:00","employee_nr":3,"text":"Ware geprüft")" + members + "}";
}

const std::string document_upload = R"({"identifier":"KUN","int_nr":10001,"employee_number":1,"filename":"a.pdf",)"
                                    R"("description":"Testdokument","base64":")" +
                                    to_base64("x") + R"("})";

// Document 12003 of the sample data with its file.
const std::vector<std::pair<std::string, std::string>> document_12003 = {
    {"documents/stammdat/12/3/Angebot.pdf", "Inhalt 12003"}};

std::vector<FailureCase> failure_cases() {
    return {
        // ---- aids
        {"insert_rm_movement",
         "/insert_rm_movement",
         R"({"reha_nr":4705,"employee_number":3,"storage_place_number_from":2,"storage_place_number_to":3})",
         {"BEFORE INSERT ON REHABEWEGUNGEN"}},
        // the journal row after the status
        {"return_rm",
         "/return_rm",
         R"({"fall_v_nr":1230,"employee_number":3,"order_nr":30001})",
         {"BEFORE INSERT ON REHABEWEGUNGEN"}},
        {"insert_stk", "/insert_stk", R"({"reha_nr":4702,"stk_type_nr":3})", {"BEFORE INSERT ON RehaSTK"}},
        {"insert_stk_history",
         "/insert_stk_history",
         R"({"reha_nr":4702,"stk_type_nr":1})",
         {"BEFORE INSERT ON RehaSTKHistorie"}},
        // the receipt-position record after the status
        {"update_rehamittel_status_hand_out",
         "/update_rehamittel_status",
         R"({"reha_nr":4702,"employee_number":3,"order_number":30008,"customer_number":10008})",
         {"BEFORE INSERT ON BelegPositionRM"}},
        {"update_rehamittel_status_storage",
         "/update_rehamittel_status",
         R"({"reha_nr":4701,"employee_number":2,"storage_place_number":2})",
         {"BEFORE INSERT ON REHABEWEGUNGEN"}},
        {"update_rehamittel",
         "/update_rehamittel",
         R"({"reha_nr":4701,"storage_place_number":3})",
         {"BEFORE UPDATE ON Rehamittel"}},
        {"update_series_nr",
         "/update_series_nr",
         R"({"rm_nr":4701,"series_nr":"SN-X"})",
         {"BEFORE UPDATE ON Rehamittel"}},
        {"insert_fall",
         "/insert_fall",
         R"({"customer_number":10003,"reha_nr":4702,"kt_nr":1,"start":"2024-10-01 00:00:00",)"
         R"("end":"2025-09-30 00:00:00","kt_type":2})",
         {"BEFORE INSERT ON Fallversorgung"}},
        // the second of three positions
        {"insert_fallposition",
         "/insert_fallposition",
         R"({"fall_v_nr":1233,"receipt_number":30005,"customer_number":10007,"reha_nr":4703,"kt_nr":2,)"
         R"("employee_number":3,"fall_v_type_nr":7,"date":"2024-05-10 00:00:00","kt_type":1,"branch_number":2})",
         {"BEFORE INSERT ON FallVersorgungsPosition WHEN NEW.FallVPosition = 2"}},
        // the number range advanced after the insert
        {"insert_rm", "/insert_rm", full_aid + "}", {"BEFORE UPDATE ON Nummernkreise"}},
        {"update_rm", "/update_rm", full_aid + R"(,"reha_nr":4701})", {"BEFORE UPDATE ON Rehamittel"}},
        // the sums after the bindings
        {"update_rmauftrag",
         "/update_rmauftrag",
         R"({"reha_nr":4702,"order_nr":900,"himi_nr":"x"})",
         {"BEFORE UPDATE ON auftrag"},
         "",
         order_900},

        // ---- people
        {"customer_update_payer",
         "/customer/update_payer",
         R"({"customer_nr":10004,"kt_nr":2})",
         {"BEFORE UPDATE ON Kunden"}},
        {"update_customer",
         "/update_customer",
         R"({"customer_nr":10001,"name2":"Neu","iban":"DE11"})",
         {"BEFORE UPDATE ON Kunden"}},
        {"update_customer_payment_exemption",
         "/update_customer_payment_exemption",
         R"({"customer_number":10004,"payment_exemption":"J","payment_exemption_from":"a",)"
         R"("payment_exemption_to":"b"})",
         {"BEFORE UPDATE ON Kunden"}},
        {"update_customer_key_add",
         "/update_customer_key",
         R"({"customer_number":10004,"customer_key_nr":1,"delete":false})",
         {"BEFORE INSERT ON ZKdKundenSchluessel", "BEFORE DELETE ON ZKdKundenSchluessel"}},
        {"update_customer_key_remove",
         "/update_customer_key",
         R"({"customer_number":10001,"customer_key_nr":1,"delete":true})",
         {"BEFORE INSERT ON ZKdKundenSchluessel", "BEFORE DELETE ON ZKdKundenSchluessel"}},
        // the audit row after the customer and the counter: the number is given again
        {"insert_customer_audit_row",
         "/insert_customer",
         R"({"p_level":"1","name1":"Erster Versuch"})",
         {"BEFORE INSERT ON Protokoll"},
         success_body("10093")},
        {"insert_customer_counter", "/insert_customer", R"({"p_level":"1"})", {"BEFORE UPDATE ON Nummernkreise"}},

        // ---- processes
        {"insert_process", "/insert_process", R"({"branch_nr":1,"status_nr":1})", {"BEFORE UPDATE ON Nummernkreise"}},
        // the process after its classification protocol
        {"update_process",
         "/update_process",
         R"({"process_nr":20003,"logged_in_employee_nr":7,"classification":5})",
         {"BEFORE UPDATE ON Vorgang"}},
        {"update_process_text",
         "/update_process_text",
         R"({"process_nr":20001,"logged_in_employee_nr":7,"text":"A"})",
         {"BEFORE UPDATE ON Vorgang"}},
        {"update_order_position",
         "/update_order_position",
         R"({"order_nr":30002,"updates":[)"
         R"({"order_position":1,"int_article_nr":1,"parameter":"rot","parameter_text":"Farbe:"},)"
         R"({"order_position":2,"int_article_nr":1,"parameter":"blau","parameter_text":"Farbe:"}]})",
         {"BEFORE UPDATE ON Auftragsposition WHEN OLD.AUPosition = 2"}},
        {"update_place_of_application",
         "/update_place_of_application",
         R"({"order_nr":30002,"updates":[{"order_position":1,"identifier":"rechts"},)"
         R"({"order_position":2,"identifier":"rechts"}]})",
         {"BEFORE UPDATE ON Auftragsposition WHEN OLD.AUPosition = 2"}},
        // a member of group 1 after the first
        {"insert_wv",
         "/insert_wv",
         R"({"sector":"AU","fall_nr":30001,"employee_number":1,"order_start_date":"2025-01-02",)"
         R"("timespan":14,"date":"2025-01-16","desc":"Nachfassen","to_wv_group_number":1})",
         {"BEFORE INSERT ON Wiedervorlagen WHEN NEW.MitarbeiterNr = 5"}},
        {"recalculate_statutory_extra_payment",
         "/recalculate_statutory_extra_payment",
         R"({"order_nr":900})",
         {"BEFORE UPDATE ON auftrag"},
         "",
         copayment_order_900},
        {"calculate_private_position",
         "/calculate_private_position",
         R"({"order_nr":30004,"updates":[{"position":1,"private_price":49.9}]})",
         {"BEFORE UPDATE ON auftrag"}},
        // mark 3 is carried already: the setting's first statement fails after the removal
        {"update_order_status_key_taken",
         "/update_order_status",
         order_status(R"(,"set_order_status_nr":3,"delete_order_status_nr":2)"),
         {}},
        {"update_order_status_last_statement",
         "/update_order_status",
         order_status(R"(,"set_order_status_nr":4,"delete_order_status_nr":2)"),
         {"BEFORE UPDATE ON auftrag"}},
        // the highest running number on the order after the entry
        {"insert_material_list_position",
         "/insert_material_list_position",
         R"({"order_nr":30006,"int_article_nr":7,"amount":2,"purchasing_price_net":12.34,"branch_nr":2,)"
         R"("remark":"Probe"})",
         {"BEFORE UPDATE ON auftrag"}},
        {"update_material_list_position",
         "/update_material_list_position",
         R"({"id":1,"amount":9,"remark":"x"})",
         {"BEFORE UPDATE ON AuftragPosWW"}},
        {"delete_material_list_position",
         "/delete_material_list_position",
         R"({"id":1})",
         {"BEFORE DELETE ON AuftragPosWW"}},
        // the movement after the stock levels
        {"book_material_position_movement",
         "/book_material_position",
         R"({"pos_id":1,"book":true,"employee_nr":5})",
         {"BEFORE INSERT ON ArtikelBewegung"},
         success_body("true")},
        // the entry's mark after stock levels and movement
        {"book_material_position_mark",
         "/book_material_position",
         R"({"pos_id":1,"book":true,"employee_nr":5})",
         {"BEFORE UPDATE ON AuftragPosWW"},
         success_body("true")},

        // ---- files
        {"files_upload",
         "/files/upload",
         document_upload,
         {"BEFORE INSERT ON StammdatenDateien"},
         success_body("12011")},
        {"files_copy_new_row",
         "/files/copy",
         R"({"filter":{"file_nr":12003},"copy":false,"new_file":{}})",
         {"BEFORE INSERT ON StammdatenDateien"},
         "",
         "",
         document_12003},
        // the source row of a move after the new row and file: the file goes back
        {"files_copy_source_row",
         "/files/copy",
         R"({"filter":{"file_nr":12003},"copy":false,"new_file":{}})",
         {"BEFORE DELETE ON StammdatenDateien WHEN OLD.StammDatenDateiNr = 12003"},
         "",
         "",
         document_12003},
    };
}

class LaterStatementFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LaterStatementFails, AnswersTheErrorAndNothingOfTheRequestStays) { check_failure_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Routes, LaterStatementFails, ::testing::ValuesIn(failure_cases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// A route that writes to the database has its row above; these write none (they read, or write
// only files, or run what the client sends).
TEST(LaterStatementFailsTable, HasARowForEveryRouteThatWrites) {
    const std::set<std::string_view> write_no_row = {"/customer_ik_number",
                                                     "/login",
                                                     "/get_rehamittel",
                                                     "/get_customer",
                                                     "/get_process",
                                                     "/get_article",
                                                     "/get_rmauftrag",
                                                     "/version",
                                                     "/customer/text",
                                                     "/customer/key",
                                                     "/customer/sales_key",
                                                     "/customer/processes",
                                                     "/customer/products",
                                                     "/customer/rm",
                                                     "/files/save_dir",
                                                     "/files/naming",
                                                     "/files/process",
                                                     "/files/order",
                                                     "/files/customer",
                                                     "/files/rm",
                                                     "/files/download",
                                                     "/customer/contact_person",
                                                     "/execute_query",
                                                     "/endpoints",
                                                     "/get_user",
                                                     "/acme",
                                                     "/update_certificate",
                                                     "/get_processes",
                                                     "/files/read_directory",
                                                     "/files/read_files",
                                                     "/files/delete_files",
                                                     "/get_payer",
                                                     "/files/upload_at",
                                                     "/get_sequence_control",
                                                     "/get_process_control_from_sequence",
                                                     "/get_stk",
                                                     "/get_prescriber"};
    std::set<std::string_view> with_row;
    const auto cases = failure_cases();
    for (const auto& c : cases) with_row.insert(c.path);
    for (const auto& route : api::routes()) {
        EXPECT_NE(with_row.contains(route.path), write_no_row.contains(route.path))
            << route.path << (with_row.contains(route.path) ? ": listed as writing nothing" : ": no row");
    }
}

}  // namespace
}  // namespace tessaro::test
