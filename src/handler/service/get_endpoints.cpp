#include "handler/service/get_endpoints.hpp"

#include <initializer_list>

#include "json/json.hpp"

namespace tessaro::handler {
namespace {

// The five type spellings clients display.
constexpr const char* text = "string";
constexpr const char* number = "u32";
constexpr const char* flag = "bool";
constexpr const char* optional_number = "u32?";
constexpr const char* optional_text = "string?";

struct Leaf {
    std::string name;
    std::string type_name;
    std::string desc;
};
TESSARO_RECORD(Leaf, (name, type_name, desc))

struct Group {
    std::string name;
    std::string desc;
    std::vector<Leaf> params;
};
TESSARO_RECORD(Group, (name, desc, params))

std::vector<json::Raw> leaves(std::initializer_list<Leaf> list) {
    std::vector<json::Raw> params;
    for (const auto& leaf : list) params.push_back({json::encode(leaf)});
    return params;
}

}  // namespace

Result<std::map<std::string, EndpointDescription>> get_endpoints() {
    std::map<std::string, EndpointDescription> endpoints;
    endpoints["/insert_wv"] = {
        "Wiedervorlage anlegen",
        leaves({{"sector", text, "Bereich"},
                {"fall_nr", number, "Satz Nr"},
                {"employee_number", number, "Mitarbeiternummer, des aktuellen Nutzers"},
                {"to_employee_number", optional_number, "Mitarbeiternummer, der die Wiedervorlage erhält"},
                {"order_start_date", text, "Erfassungsdatum"},
                {"timespan", number, "Zeitraum in Tagen"},
                {"date", text, "Datum"},
                {"desc", text, "Bemerkung"},
                {"to_wv_group_number", optional_number,
                 "Nummer einer Wiedervorlagengruppe, der die Wiedervorlage erhält"}})};

    Group filter{"filter",
                 "Filter",
                 {{"file_nr", optional_number, "Stammdatendateinummer"},
                  {"identifier", optional_text, "Kennung"},
                  {"int_nr", optional_number, "Nummer"},
                  {"employee_number", optional_number, "Mitarbeiter Nr"},
                  {"filename", optional_text, "Dateiname"},
                  {"date", optional_text, "Datum"},
                  {"description", optional_text, "Beschreibung"},
                  {"save_filename", optional_text, "Save Dateiname"}}};
    Group new_file{"new_file",
                   "Neue Datei",
                   {{"identifier", optional_text, "Kennung"},
                    {"int_nr", optional_number, "Nummer"},
                    {"employee_number", optional_number, "Mitarbeiter Nr"},
                    {"filename", optional_text, "Dateiname"},
                    {"description", optional_text, "Beschreibung"}}};
    endpoints["/files/copy"] = {
        "Datei kopieren/verschieben",
        {{json::encode(filter)}, {json::encode(Leaf{"copy", flag, "Datei kopieren?"})}, {json::encode(new_file)}}};

    endpoints["/update_process"] = {"Vorgang updaten",
                                    leaves({{"process_nr", number, "Vorgangsnummer"},
                                            {"logged_in_employee_nr", number, "Nummer des eingeloggten Mitarbeiter"},
                                            {"classification", optional_number, "Klassifizierungs ID"},
                                            {"employee_nr", optional_number, "Mitarbeiternummer"},
                                            {"problem", optional_text, "Problem"},
                                            {"agreement", optional_text, "Vereinbarung"},
                                            {"date", optional_text, "Datum"},
                                            {"internal_intermediary", optional_number, "Interner Vermittler"},
                                            {"customer_appointment", optional_text, "Kundentermin von"},
                                            {"customer_appointment_to", optional_text, "Kundentermin bis"},
                                            {"vo_control_number", optional_number, "VOSteuerNr"},
                                            {"supply_type_number", optional_number, "Versorgungsartnummer"},
                                            {"external_reference", optional_text, "Fremdreferenz"},
                                            {"branch_nr", optional_number, "Filialnummer"}})};

    endpoints["/update_process_text"] = {
        "Vorgangstext updaten", leaves({{"process_nr", number, "Vorgangsnummer"},
                                        {"logged_in_employee_nr", number, "Nummer des eingeloggten Mitarbeiter"},
                                        {"text", text, "Vorgangstext"}})};

    endpoints["/insert_process"] = {"Vorgang einfügen",
                                    leaves({{"branch_nr", number, "Filial Nr"},
                                            {"date", optional_text, "Datum"},
                                            {"problem", optional_text, "Problem"},
                                            {"agreement", optional_text, "Vereinbarung"},
                                            {"customer_appointment", optional_text, "Kundentermin von"},
                                            {"customer_appointment_to", optional_text, "Kundentermin bis"},
                                            {"customer_number", optional_number, "Kundennummer"},
                                            {"classification_id", optional_number, "Klassifizierung Id"},
                                            {"internal_intermediary", optional_number, "Interner Vermittler"},
                                            {"additional_text", optional_text, "Zusatztext"},
                                            {"vo_control_number", optional_number, "Vorgangssteuerungsnummer"},
                                            {"supply_type_number", optional_number, "Versorgungsartnummer"},
                                            {"employee_number", optional_number, "Mitarbeiternummer"},
                                            {"status_nr", number, "Statusnummer"}})};

    endpoints["/update_customer_key"] = {"Kundenschlüssel updaten",
                                         leaves({{"customer_number", number, "Kundennummer"},
                                                 {"customer_key_nr", number, "Kundenschlüsselnummer"},
                                                 {"delete", flag, "Löschen?"}})};

    endpoints["/update_order_status"] = {
        "Auftragsstatus updaten",
        leaves({{"order_nr", number, "Auftragnummer"},
                {"date", text, "Datum"},
                {"employee_nr", number, "Mitarbeiternummer"},
                {"text", text, "Bemerkung"},
                {"set_order_status_nr", optional_number, "Auftragstatusnummer zum Setzen"},
                {"delete_order_status_nr", optional_number, "Auftragstatusnummer zum Löschen"}})};
    return endpoints;
}

}  // namespace tessaro::handler
