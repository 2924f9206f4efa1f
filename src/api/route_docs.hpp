// What the document of the interface says of each route beyond its signature: its business area,
// a line and a description taken from what its handler does, the failure answers of its own, and
// examples on the sandbox's sample data that the tests send to a service and compare with its
// answers. Included by the route table only, which checks that every route has exactly one.
#pragma once
#include <array>

#include "api/route.hpp"

namespace tessaro::api::docs {

inline constexpr auto areas = std::to_array<AreaDoc>({
    {Area::service, "service",
     "The service itself: its version, the input-form descriptions, SQL on the business "
     "database, and the admin address's probes, metrics and this document."},
    {Area::people, "people", "Employees and their login, customers with their sub-records, payers and prescribers."},
    {Area::aids, "aids",
     "Rehabilitation aids with their status, storage place and movements, aid orders, supply "
     "cases, safety checks and articles."},
    {Area::processes, "processes",
     "Processes, order positions and their prices, follow-ups, order status, material "
     "lists with stock booking, and sequence control."},
    {Area::files, "files",
     "The document store of customers, processes, orders and aids, and free access to files "
     "of the server."},
    {Area::certificates, "certificates",
     "The server's TLS certificate: obtained by ACME or taken over from a TLS "
     "host, then served after a restart of the server."},
});

// One line on each route for the document of the interface, and the answers of its own (every
// route may also answer 500). Plain-text bodies: a number (digits, an optional leading '+') or any text.
inline constexpr auto routes = std::to_array<RouteDoc>({
    {.path = "/customer_ik_number",
     .area = Area::people,
     .summary = "Kostenträger-IK und Kostenträgergruppe eines Kunden",
     .description = "Reads the IK number and payer group of a customer's payer: `Kunden` joined to its payer "
                    "`Kostentraeger` (by `KKNR`) and to the payer group `KtGruppe`. The body is the customer "
                    "number as plain text. 400 \"Ungültige Kundennummer <body>\" when the body is not a number; "
                    "400 \"Kein Kostenträger gefunden\" when the customer or its payer does not exist; a payer "
                    "without group answers `description` null.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"({"customer_number":"10001","ik_nr":"109900011","kt_group_number":"1","description":"AOK"})"},
    {.path = "/login",
     .area = Area::people,
     .summary = "Anmeldung eines Mitarbeiters in einer Filiale",
     .description = "Checks an employee's login name and password against `Mitarbeiter` (the first row of that "
                    "name; the password compared character for character), then the employee's assignment to the "
                    "branch in `ZMITFIL`, and answers the employee number with the branch's names from `Filiale`. "
                    "No session is kept: every call carries the API token, and the client keeps the employee "
                    "number for the routes that take an acting employee. 401 \"Benutzer nicht gefunden\" for an "
                    "unknown name, an employee without number or a wrong password (the three cannot be told "
                    "apart); 401 \"Filiale ist nicht korrekt\" when the employee is not assigned to the branch. "
                    "Reads only.",
     .answers = {.unauthorized = true},
     .request = R"({"username":"mmueller","password":"Sommer2024","branch":1})",
     .answer = R"({"employee_number":"1","name":"ZENTRALE","first_name":"Sanitätshaus Lindenberg",)"
               R"("last_name":"Zentrale Musterstadt"})"},
    {.path = "/get_rehamittel",
     .area = Area::aids,
     .summary = "Rehamittel nach Nummer, Registernummer oder Inventarnummer suchen",
     .description = "Finds one aid by its number, register number or inventory number: each switch that is on is "
                    "tried in the order aid number, register number, inventory number, one statement each, and the "
                    "first aid found is answered with its product group (`Warengruppe`), status text "
                    "(`REHASTATUS`) and storage place (`Lagerort`). 400 \"Es muss mindestens einen Suchparameter "
                    "geben\" when every switch is off; 200 with `success` false and \"Rehamittel nicht gefunden\" "
                    "when no search finds one; a search that fails (for example an aid number that is not an "
                    "integer) ends the request with 500 and the database's text. Reads only.",
     .answers = {.refusal = true, .bad_request = true},
     .request = R"({"number":"R-12-0001","search_reha_nr":false,"search_register_number":true,)"
                R"("search_inventory_number":false})",
     .answer = R"({"reha_nr":4701,"short_description":"RS Standard 45","description1":"Faltrollstuhl Standard",)"
               R"("description2":"Sitzbreite 45 cm","model":"Vario S","fahrg_nr":"FG-4701",)"
               R"("serien_nr":"SN-2021-004701","sitzbreite":"45 cm","sonstiges":"mit Trommelbremse",)"
               R"("register_number":"R-12-0001","inventory_number":"INV-4701","himi_nr":"18.50.02.0001",)"
               R"("product_group_number":"12","product_group_name":"Rollstühle","status":1,)"
               R"("reha_status":"beim Kunden","storage_place_description":null,"storage_place_number":null,)"
               R"("kt_nr":1,"own":true,"customer_number":10001})"},
    {.path = "/update_rehamittel",
     .area = Area::aids,
     .summary = "Lagerort eines Rehamittels setzen",
     .description = "Moves an aid to another storage place: checks that the storage place exists in `Lagerort`, "
                    "then sets `Rehamittel.lagerortnr`. 400 \"Ungültige Lagerort Nummer\" when it does not exist "
                    "(nothing written). An aid number that matches no aid changes nothing and still succeeds. "
                    "Answers null.",
     .request = R"({"reha_nr":4702,"storage_place_number":2})",
     .answer = R"(null)"},
    {.path = "/update_rehamittel_status",
     .area = Area::aids,
     .summary = "Rehamittel ausgeben oder einlagern",
     .description = "Records that an aid is handed out against an order or taken into store. With `order_number` "
                    "(hand-out) it reads the aid and its position on the order first (500 \"Rehamittel nicht "
                    "gefunden\", 500 \"Auftragsposition wurde nicht gefunden\"; nothing written), then sets status "
                    "5 and the customer on `Rehamittel`, journals a movement of kind 2 in `REHABEWEGUNGEN` and "
                    "puts the aid's register and aid-catalogue numbers on the order's receipt position "
                    "(`BelegPositionRM`) when they are missing there. Without `order_number` (storage entry) it "
                    "needs `storage_place_number` (400 \"Für die Einlagerung fehlt die Lagerort Nummer\"), sets "
                    "status 2 and the customer (or none) and journals a movement of kind 15 into the storage "
                    "place. The writes go in one transaction: a failure writes nothing. Answers null.",
     .request = R"({"reha_nr":4705,"employee_number":3,"inventory_number":"INV-4705","storage_place_number":2})",
     .answer = R"(null)"},
    {.path = "/get_customer",
     .area = Area::people,
     .summary = "Kunden suchen",
     .description = "Searches customers (`Kunden`) by number, or by the beginnings of surname and first name, the "
                    "birth date and the membership number, and answers each match with its payer's IK number "
                    "(`Kostentraeger`), the payer group's name (`KtGruppe`) and the prescriber's "
                    "contract-physician number (`verordner`); customers without payer, group or prescriber are "
                    "found too, with those members null. No match is an empty list; `{}` lists every customer (no "
                    "paging). Reads only.",
     .request = R"({"name1":"Mei","birthday":"1948-05-17"})",
     .answer = R"([{"customer_number":10001,"name1":"Meier","name2":"Karl","name3":null,"name4":null,)"
               R"("email":"karl.meier@example.de","street":"Lindenallee 12","plz":"12345","ort":"Musterstadt",)"
               R"("phone1":"0301 234567","phone2":"0171 2345678","fax":null,"birthday":"1948-05-17","kknr":"1",)"
               R"("mgl_nr1":"A123456780","erw_status":"10000","payment_exemption":"N",)"
               R"("payment_exemption_from":null,"payment_exemption_to":null,"ik_nr":"109900011",)"
               R"("payer_name":"AOK","va_nr":"123456701"}])"},
    {.path = "/get_process",
     .area = Area::processes,
     .summary = "Vorgang lesen",
     .description = "Reads one process (`Vorgang`) by its number, given as plain text. 400 \"Ungültige "
                    "Vorgangsnummer\" when the body is not a number (also a number in JSON quotes); 404 \"Kein "
                    "Vorgang gefunden\" when there is none. Reads only.",
     .answers = {.bad_request = true, .not_found = true},
     .text = Text::number,
     .request = "20003",
     .answer = R"({"process_number":20003,"date":"2024-04-01 08:30:00","problem":"Versorgung Rollstuhl zur Miete",)"
               R"("agreement":"Genehmigung liegt vor","customer_appointment":"2024-04-02 09:00:00",)"
               R"("customer_number":10001,"classification_id":"3","internal_intermediary":"2",)"
               R"("additional_text":null,"customer_appointment_to":"2024-04-02 10:00:00","vo_control_number":"12",)"
               R"("supply_type_number":"2","employee_number":null,"branch_nr":1})"},
    {.path = "/get_article",
     .area = Area::aids,
     .summary = "Artikel suchen",
     .description = "Finds every sales article (`Artikel`, with supplier `Lieferant` and unit of measure "
                    "`Mengeneinheit`) that the body text identifies: equal to its GTIN, EAN, medical-supply or "
                    "pharmacy central number, alternative or supplier article number; a prefix of its "
                    "aid-catalogue number; a part of its short name or first two description lines; or, for a "
                    "nine-character text, the article code of five digits product group and four digits article "
                    "number. Double quotes in the body are removed first. 404 \"Kein Artikel gefunden\" when "
                    "nothing matches. Reads only.",
     .answers = {.not_found = true},
     .text = Text::any,
     .request = "4012345000017",
     .answer = R"([{"int_article_nr":"1","product_group_nr":"12345","article_nr":"678","gtin":"4006381333931",)"
               R"("ean":"4012345000017","szn":"SZN-0000678","pzn":"01234567","alt_nr":"ALT-678",)"
               R"("himi_nr":"10.50.04.0001","lf_article_nr":"RW-ROL-01","hst_article_nr":"H-7788",)"
               R"("supplier_nr":"1","supplier_short_name":"ROLLWERK",)"
               R"("supplier_name1":"Rollwerk Medizintechnik GmbH","supplier_name2":"Vertrieb Deutschland",)"
               R"("supplier_sani_nr":"SL-100234","short_desc":"Rollator Leicht","desc1":"Rollator Leichtgewicht",)"
               R"("desc2":"faltbar, mit Korb","desc3":null,"property1":"Farbe: Silber",)"
               R"("property2":"Sitzhöhe 60 cm","property3":"bis 130 kg","mwst_vh0":"H","vk_net_prv":"149.53",)"
               R"("vk_gross_prv":"160.0","unit_of_measure_desc":"Stück","unit_of_measure_amount":"1"}])"},
    {.path = "/get_rmauftrag",
     .area = Area::aids,
     .summary = "Rehamittelauftrag mit erster Position lesen",
     .description = "Reads an aid order: the order header (`auftrag`) with its first position (`AuftragsPosition` "
                    "with running number 1). The body is the order number as plain text. 400 \"Ungültige "
                    "Auftragsnummer\" when it is not a number; 404 \"Kein Auftrag gefunden\" when there is no such "
                    "order or it has no first position. Reads only.",
     .answers = {.bad_request = true, .not_found = true},
     .text = Text::number,
     .request = "30001",
     .answer = R"({"order_nr":30001,"date":"2024-04-01 09:30:00","subject":"Versorgung Rollstuhl",)"
               R"("kd_name1":"Meier","kd_name2":"Karl","item_position":1,"item_performance_indicator":0,)"
               R"("customer_number":10001,"item_reha_nr":4707,"item_fall_v_nr":1234,"item_fall_v_type_nr":3,)"
               R"("item_rm_lock":0,"kt_type":1,"kt_nr":1,"item_supply_time_from":"2024-04-01 00:00:00",)"
               R"("item_supply_time_to":"2025-03-31 00:00:00","item_int_article_nr":8,"item_price_net":"100.0",)"
               R"("branch_number":1})"},
    {.path = "/insert_fall",
     .area = Area::aids,
     .summary = "Fallversorgung anlegen",
     .description = "Opens a supply case (`Fallversorgung`): under an exclusive lock of the table it numbers the "
                    "case with the highest case number plus 1 (1 in an empty table) and inserts it (case type 3, "
                    "not cancelled), in one transaction. Answers the new case number.",
     .request = R"({"customer_number":10002,"reha_nr":4711,"kt_nr":2,"start":"2024-07-01","end":"2025-06-30",)"
                R"("kt_type":1})",
     .answer = R"(1235)"},
    {.path = "/update_rmauftrag",
     .area = Area::aids,
     .summary = "Rehamittel an einen Auftrag binden und Summen neu rechnen",
     .description = "Binds an aid (and optionally a supply case and case type) to every position of an order "
                    "(`Auftragsposition`), writes the aid-catalogue number to its service positions, marks its "
                    "rental positions (performance indicator 12: case type 4, aid locked) and recomputes the ten "
                    "sums of the order header (`auftrag`) from its positions in single precision, rounded to "
                    "cents; rentals go to the two rental sums only. All in one transaction under the order's sums "
                    "lock: a failure changes nothing. Answers null.",
     .request = R"({"fall_v_nr":1231,"reha_nr":4703,"fall_v_type_nr":3,"order_nr":30005,"himi_nr":"18.50.02.0003"})",
     .answer = R"(null)"},
    {.path = "/insert_fallposition",
     .area = Area::aids,
     .summary = "Fallversorgungspositionen aus Auftragspositionen anlegen",
     .description = "Takes the article positions of an order (`Auftragsposition` with an article, in position "
                    "order) over into a supply case: one case position (`FallVersorgungsPosition`) each, numbered "
                    "on from the case's highest position, with the order position's article and net price; the "
                    "first new position gets `fall_v_type_nr`, later ones case type 4. All in one transaction "
                    "under an exclusive lock of the table; an order without article positions writes nothing. "
                    "Answers null.",
     .request = R"({"fall_v_nr":1231,"receipt_number":30005,"customer_number":10007,"reha_nr":4703,"kt_nr":2,)"
                R"("employee_number":1,"fall_v_type_nr":3,"date":"2024-07-01","kt_type":1,"branch_number":1})",
     .answer = R"(null)"},
    {.path = "/return_rm",
     .area = Area::aids,
     .summary = "Rückgabe eines Rehamittels buchen",
     .description = "Takes back the aid of a supply case: reads the case's aid from `Fallversorgung` (400 \"Kein "
                    "Rehamittel am Fall gefunden\" when the case does not exist or has no aid; nothing written), "
                    "then marks the aid returned (status 6) and journals the return or exchange (movement of kind "
                    "4 for the order) in `REHABEWEGUNGEN`, both in one transaction. The case itself is not "
                    "changed. Answers null.",
     .request = R"({"fall_v_nr":1232,"kt_nr":2,"employee_number":1,"inventory_number":"INV-4708","order_nr":30005})",
     .answer = R"(null)"},
    {.path = "/insert_wv",
     .area = Area::processes,
     .summary = "Wiedervorlage anlegen",
     .description = "Creates follow-ups (`Wiedervorlagen`). Without `to_wv_group_number`: one follow-up for "
                    "`to_employee_number`. With it: reads the group's members (`ZMitWVGruppe`), draws a "
                    "supplementary number under an exclusive lock of `WVZusatz` (the highest plus 1; the first is "
                    "2) and writes one follow-up per member with that number, all in one transaction (a group "
                    "without members still draws a number). 500 \"Wiedervorlagegruppe <n> hat ein Mitglied ohne "
                    "Mitarbeiternummer\" when a member has no number (nothing written).",
     .request = R"({"sector":"AU","fall_nr":30002,"employee_number":1,"to_employee_number":2,)"
                R"("order_start_date":"2024-07-01","timespan":7,"date":"2024-07-08",)"
                R"("desc":"Genehmigung der Kasse nachfragen"})",
     .answer = R"(true)"},
    {.path = "/version",
     .area = Area::service,
     .summary = "Version des Dienstes",
     .description = "The version of the service. Needs the API token like every route; reads nothing."},
    {.path = "/customer/text",
     .area = Area::people,
     .summary = "Freitext eines Kunden",
     .description = "Reads the free text of a customer (`Kunden.ZUTEXT`; an empty text for NULL). The body is the "
                    "customer number as plain text. 400 \"Ungültige Kundennummer <body>\" when it is not a number; "
                    "400 \"Kunde nicht gefunden\" when there is no such customer. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"("Zuzahlung 10 € bar; Größe 1,82 m – Lieferung bitte vormittags,)"
               R"( Hausmeister Öztürk hat Schlüssel.")"},
    {.path = "/customer/key",
     .area = Area::people,
     .summary = "Kundenschlüssel eines Kunden",
     .description = "Lists the customer keys assigned to a customer (`ZKdKundenSchluessel` with the key's name "
                    "from `KundenSchluessel`). The body is the customer number as plain text; 400 \"Ungültige "
                    "Kundennummer <body>\" when it is not a number. A customer without keys, and an unknown "
                    "customer, give an empty list. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"([{"number":"1","description":"Diabetiker"},{"number":"2","description":"Stammkunde"}])"},
    {.path = "/customer/sales_key",
     .area = Area::people,
     .summary = "Verkaufsaktionen eines Kunden",
     .description = "Lists the sales actions a customer took part in (`ZKdVertriebsAktionen` with "
                    "`VertriebsAktionen` and the employee from `Mitarbeiter`). The body is the customer number as "
                    "plain text; 400 \"Ungültige Kundennummer <body>\" when it is not a number. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"([{"date":"2024-03-15 10:00:00","action_number":"1","description":"Frühjahrsaktion Rollatoren",)"
               R"("employee_number":"1","employee_name":"mmueller"},{"date":"2024-05-02 14:30:00",)"
               R"("action_number":"3","description":"Beratungstag Pflegebetten","employee_number":"2",)"
               R"("employee_name":"tschmidt"}])"},
    {.path = "/customer/processes",
     .area = Area::people,
     .summary = "Vorgänge eines Kunden",
     .description = "Lists the processes of a customer (`Vorgang`, newest first) with the names of their process "
                    "type, supply type and process control. The body is the customer number as plain text; 400 "
                    "\"Ungültige Kundennummer <body>\" when it is not a number. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10002",
     .answer = R"([{"date":"2024-02-05 10:00:00","process_nr":"20004","problem":"Pflegebett benötigt",)"
               R"("agreement":"Lieferung und Aufbau","process_type":"2","process_type_desc":"Versorgung",)"
               R"("supply_type_nr":"1","supply_type_desc":"Kauf","process_control_number":"12",)"
               R"("process_control_desc":"Genehmigungspflichtige Versorgung",)"
               R"("additional_text":"Aufbau im Erdgeschoss"}])"},
    {.path = "/customer/products",
     .area = Area::people,
     .summary = "Gelieferte Produkte eines Kunden",
     .description = "Lists the articles delivered to a customer: the delivery-note positions (`LSPosition`) with "
                    "their article (`Artikel`), supplier (`Lieferant`, may be missing) and delivery-note date "
                    "(`Lieferschein`). The body is the customer number as plain text; 400 \"Ungültige Kundennummer "
                    "<body>\" when it is not a number. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"([{"customer_nr":"10001","process_nr":"20001","order_nr":"30001","product_group_nr":"12345",)"
               R"("product_nr":"678","short_desc":"Rollator Leicht","desc1":"Rollator Leichtgewicht",)"
               R"("desc2":"faltbar, mit Korb","desc3":null,"property1":"Farbe: Silber",)"
               R"("property2":"Sitzhöhe 60 cm","property3":"bis 130 kg","ean":"4012345000017","pzn":"01234567",)"
               R"("lf_article_nr":"RW-ROL-01","short_name":"ROLLWERK","date":"2024-02-12 10:00:00",)"
               R"("himi_nr":"10.50.04.0001"},{"customer_nr":"10001","process_nr":"20001","order_nr":"30001",)"
               R"("product_group_nr":"12345","product_nr":"680","short_desc":"Rollatortasche",)"
               R"("desc1":"Tasche für Rollator","desc2":"wasserabweisend","desc3":null,)"
               R"("property1":"Farbe: Schwarz","property2":null,"property3":null,"ean":"4012345000079","pzn":null,)"
               R"("lf_article_nr":"RW-TA-01","short_name":"ROLLWERK","date":"2024-02-12 10:00:00","himi_nr":null},)"
               R"({"customer_nr":"10001","process_nr":"20002","order_nr":null,"product_group_nr":"12345",)"
               R"("product_nr":"1001","short_desc":"Stockhalter","desc1":"Stockhalter für Rollator","desc2":null,)"
               R"("desc3":null,"property1":null,"property2":null,"property3":null,"ean":"4012345000031",)"
               R"("pzn":null,"lf_article_nr":null,"short_name":null,"date":"2024-03-22 15:30:00","himi_nr":null}])"},
    {.path = "/customer/rm",
     .area = Area::people,
     .summary = "Rehamittel eines Kunden",
     .description = "Lists the aids a customer holds (status 1) or that are reserved for exchange (status 6), with "
                    "product group and status name. The body is the customer number as plain text; 400 \"Ungültige "
                    "Kundennummer <body>\" when it is not a number. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"([{"reha_nr":"4701","product_group_nr":"12","short_desc":"RS Standard 45",)"
               R"("product_group_name":"Rollstühle","desc1":"Faltrollstuhl Standard","desc2":"Sitzbreite 45 cm",)"
               R"("own":"1","model":"Vario S","fahrgnr":"FG-4701","serial_nr":"SN-2021-004701",)"
               R"("register_nr":"R-12-0001","inventory_nr":"INV-4701","reha_status_desc":"beim Kunden"}])"},
    {.path = "/files/save_dir",
     .area = Area::files,
     .summary = "Speicherverzeichnis der Dokumente",
     .description = "The storage directory of the document store (`WERTKONSTANTEN` row 11, `Wert1`), below which "
                    "filed documents lie. 400 \"Ablageverzeichnis nicht gefunden\" when it is not set. Reads only.",
     .answers = {.bad_request = true},
     .answer = R"("documents")"},
    {.path = "/files/naming",
     .area = Area::files,
     .summary = "Benennungsschema der Dokumente",
     .description = "The naming switch of the document store (`ProgrammSchalter` row 8): `value` 1 stores files "
                    "under short names, anything else under directory names. 400 \"Dateinamenvergabe nicht "
                    "gefunden\" when the row is missing. Reads only.",
     .answers = {.bad_request = true},
     .answer = R"({"lfd_nr":"8","value":"0","desc":"Dateinamenvergabe Stammdatendateien (1 = Kurzname,)"
               R"~( sonst Verzeichnisname)"})~"},
    {.path = "/files/process",
     .area = Area::files,
     .summary = "Dokumente eines Vorgangs",
     .description = "Lists the documents filed for the processes of a customer (`StammdatenDateien` of owner kind "
                    "`VOR` whose process belongs to the customer), each with the customer number. The body is the "
                    "customer number as plain text; 400 \"Ungültige Kundennummer <body>\" when it is not a number. "
                    "Reads only; `/files/download` fetches a file.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"([{"base_data_file_nr":"12003","identifier":"VOR","int_nr":"20001","employee_nr":"1",)"
               R"("filename":"Angebot.pdf","date":"2024-01-15 09:30:00","desc":"Angebot Rollstuhl",)"
               R"("save_filename":"12003.pdf","customer_nr":"10001"},{"base_data_file_nr":"12008",)"
               R"("identifier":"VOR","int_nr":"20002","employee_nr":"2","filename":"Kostenvoranschlag.pdf",)"
               R"("date":"2024-02-01 14:00:00","desc":"Kostenvoranschlag Badewannenlift",)"
               R"("save_filename":"12008.pdf","customer_nr":"10001"}])"},
    {.path = "/files/order",
     .area = Area::files,
     .summary = "Dokumente eines Auftrags",
     .description = "Lists the documents filed for the orders of a customer (`StammdatenDateien` of owner kind "
                    "`AUF` whose order belongs to the customer). The body is the customer number as plain text; "
                    "400 \"Ungültige Kundennummer <body>\" when it is not a number. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"([{"base_data_file_nr":"12005","identifier":"AUF","int_nr":"30001","employee_nr":"1",)"
               R"("filename":"Lieferschein.pdf","date":"2024-04-02 10:05:00","desc":"Lieferschein unterschrieben",)"
               R"("save_filename":"12005.pdf"},{"base_data_file_nr":"12009","identifier":"AUF","int_nr":"30006",)"
               R"("employee_nr":"1","filename":"Rechnung.pdf","date":"2024-06-03 09:00:00",)"
               R"("desc":"Rechnung Rollator","save_filename":"12009.pdf"}])"},
    {.path = "/files/customer",
     .area = Area::files,
     .summary = "Dokumente eines Kunden",
     .description = "Lists the documents filed for a customer itself (`StammdatenDateien` of owner kind `KUN`; not "
                    "those of its processes and orders). The body is the customer number as plain text; 400 "
                    "\"Ungültige Kundennummer <body>\" when it is not a number. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"([{"base_data_file_nr":"12001","identifier":"KUN","int_nr":"10001","employee_nr":"1",)"
               R"("filename":"Verordnung.pdf","date":"2024-01-15 09:20:00","desc":"Verordnung Dr. Becker",)"
               R"("save_filename":"12001.pdf"},{"base_data_file_nr":"12002","identifier":"KUN","int_nr":"10001",)"
               R"("employee_nr":"2","filename":"Foto Badezimmer.jpg","date":"2024-01-16 11:00:00",)"
               R"("desc":"Foto für Badewannenlift","save_filename":"12002.jpg"}])"},
    {.path = "/files/rm",
     .area = Area::files,
     .summary = "Dokumente eines Rehamittels",
     .description = "Lists the documents filed for an aid (`StammdatenDateien` of owner kind `RMV`). The body is "
                    "the aid number as plain text; 400 \"Ungültige Kundennummer <body>\" when it is not a number "
                    "(the message names a customer number for every listing). Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "4701",
     .answer = R"([{"base_data_file_nr":"12006","identifier":"RMV","int_nr":"4701","employee_nr":"3",)"
               R"("filename":"STK-Protokoll 2024.pdf","date":"2024-03-05 10:00:00",)"
               R"("desc":"Sicherheitstechnische Kontrolle","save_filename":"12006.pdf"},)"
               R"({"base_data_file_nr":"12010","identifier":"RMV","int_nr":"4701","employee_nr":"3",)"
               R"("filename":"Typenschild.jpg","date":"2024-03-05 10:05:00","desc":"Foto des Typenschilds",)"
               R"("save_filename":"12010.jpg"}])"},
    {.path = "/files/download",
     .area = Area::files,
     .summary = "Dokument herunterladen",
     .description = "The content of a filed document as base64: reads its names from `StammdatenDateien` and finds "
                    "the file below the storage directory under either naming scheme. The body is the file number "
                    "as plain text. 400 \"Datei nicht gefunden\" when the body is not a number, there is no such "
                    "row, or its file is not in the store; 500 when the file cannot be read. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::any,
     .request = "12001",
     .answer = R"("QmVpc3BpZWxkb2t1bWVudCAxMjAwMSAoS1VOIDEwMDAxKTogVmVyb3JkbnVuZyBEci4gQmVja2VyCg==")"},
    {.path = "/insert_rm_movement",
     .area = Area::aids,
     .summary = "Bewegung eines Rehamittels erfassen",
     .description = "Journals the relocation of an aid from one storage place to another (movement of kind 19 in "
                    "`REHABEWEGUNGEN`). Both storage places are needed: 400 \"Für die Umlagerung fehlt die "
                    "Lagerort Nummer von oder nach\" otherwise (nothing written). The aid's own storage place is "
                    "set by `/update_rehamittel`. Answers null.",
     .request = R"({"reha_nr":4702,"employee_number":3,"inventory_number":"INV-4702",)"
                R"("storage_place_number_from":1,"storage_place_number_to":2})",
     .answer = R"(null)"},
    {.path = "/customer/contact_person",
     .area = Area::people,
     .summary = "Ansprechpartner eines Kunden",
     .description = "Lists the contact persons of a customer (`Ansprech` of owner kind `KUN`) with their position "
                    "(`AnsprechpartnerPosition`). The body is the customer number as plain text; 400 \"Ungültige "
                    "Kundennummer <body>\" when it is not a number. Reads only.",
     .answers = {.bad_request = true},
     .text = Text::number,
     .request = "10001",
     .answer = R"([{"name1":"Meier","name2":"Sabine","email":"sabine.meier@example.de","plz":"12345",)"
               R"("place":"Musterstadt","street":"Birkenweg 11","phone1":"0301 555111","phone2":null,)"
               R"("alternate_receiver":"1","delivery_address":"0","description":"Tochter"},)"
               R"({"name1":"Pflegedienst Sonnenschein","name2":null,"email":"info@sonnenschein.example.de",)"
               R"("plz":"12345","place":"Musterstadt","street":"Am Markt 1","phone1":"0301 777000",)"
               R"("phone2":"0301 777001","alternate_receiver":"0","delivery_address":"1",)"
               R"("description":"Pflegedienst"}])"},
    {.path = "/execute_query",
     .area = Area::service,
     .summary = "SQL-Anweisungen ausführen (voller Datenbankzugriff)",
     .description = "Runs SQL on the business database with the service's login: the body is split at every `;` "
                    "and each statement runs on its own connection, one after another. Answers one list per "
                    "statement, each a list of rows, each row a list of values (text, or null). The first failing "
                    "statement ends the request with 500 and its text; statements run before it keep their "
                    "effects. Full database access: whoever holds the token may read and change anything.",
     .text = Text::any,
     .request = "SELECT KundenNr, NAME1, NAME2 FROM Kunden WHERE KundenNr = 10001",
     .answer = R"([[["10001","Meier","Karl"]]])"},
    {.path = "/files/upload",
     .area = Area::files,
     .summary = "Dokument ablegen",
     .description = "Files a new document: decodes the content first (500 \"Invalid base64 text\" and the like; "
                    "nothing written), refuses a name that is not plain (400 \"Ungültiger Dateiname\"), reads the "
                    "naming switch and the storage directory (500 \"Programmschalter nicht gefunden\", "
                    "\"Programmschalter nicht gesetzt\", \"Kein Ablageverzeichnis definiert\"), registers the file "
                    "in `StammdatenDateien` under the next number (the highest plus 1, under an exclusive lock) "
                    "and writes it below the storage directory. When the file cannot be written its row is removed "
                    "again (500). Answers the new file number.",
     .request = R"({"identifier":"KUN","int_nr":10002,"employee_number":1,"filename":"Verordnung.pdf",)"
                R"("description":"Verordnung Dr. Schulze","base64":"JVBERi0xLjQK"})",
     .answer = R"(12011)"},
    {.path = "/endpoints",
     .area = Area::service,
     .summary = "Beschreibung der Eingabefelder von sieben Schreibrouten",
     .description = "Describes the request records of seven write routes for building input forms, keyed by route "
                    "path: each member with its JSON name, its type and its German label, a member that is itself "
                    "a record as a group. The order of the routes is not defined; the order of the members is the "
                    "record's. Reads nothing."},
    {.path = "/get_user",
     .area = Area::people,
     .summary = "Vor- und Nachname eines Mitarbeiters",
     .description = "First and last name of an employee (`Mitarbeiter`) whose number is the body text. 200 with "
                    "`success` false and \"Benutzer nicht gefunden\" when there is none (also for a body that is "
                    "no number). Reads only.",
     .answers = {.refusal = true},
     .text = Text::any,
     .request = "1",
     .answer = R"({"first_name":"Maria","last_name":"Müller"})"},
    {.path = "/files/copy",
     .area = Area::files,
     .summary = "Dokument kopieren oder verschieben",
     .description = "Files a stored document again under a new number, as a copy or moved. The source is the "
                    "lowest-numbered row of `StammdatenDateien` that matches any member of `filter`; its file must "
                    "be in the store. The new row takes the members of `new_file` and the source's values for the "
                    "others, with the next file number; the file is copied (or, for a move, renamed and the source "
                    "row deleted) below the storage directory. Answers the new file number, or `false` when no row "
                    "matches or its file is missing. A failure leaves the source as it was and no new row or file.",
     .request = R"({"filter":{"file_nr":12003},"copy":true,"new_file":{"identifier":"AUF","int_nr":30001}})",
     .answer = R"(12012)"},
    {.path = "/acme",
     .area = Area::certificates,
     .summary = "Zertifikat per ACME beziehen und Server neu starten",
     .description = "Obtains a certificate for `domain` from the ACME certificate authority of the configuration "
                    "(`acme_directory_url`; Let's Encrypt's production directory when absent), answering its "
                    "http-01 challenge on port 80 (`acme_challenge_port`) of this server, then replaces `cert.pem` "
                    "and `key.pem` as a pair and restarts the server, which serves the new certificate about a "
                    "second after the answer. A failure answers 500 with the authority's problem text or the local "
                    "cause; the files stay as they were and no restart starts.",
     .request = R"({"domain":"tessaro.sanitaetshaus-lindenberg.de"})",
     .answer = R"(true)"},
    {.path = "/update_certificate",
     .area = Area::certificates,
     .summary = "Zertifikat von einem TLS-Server übernehmen und Server neu starten",
     .description = "Takes over the certificate chain that the TLS host named by `certificate_url` presents "
                    "(verified, host name checked), makes sure its leaf belongs to this server's `key.pem`, "
                    "replaces `cert.pem` with it and restarts the server. Every failure answers 500 with its text, "
                    "leaves `cert.pem` as it was and starts no restart.",
     .request = R"({"certificate_url":"https://tessaro.sanitaetshaus-lindenberg.de"})",
     .answer = R"(true)"},
    {.path = "/update_process",
     .area = Area::processes,
     .summary = "Vorgang ändern",
     .description = "Changes a process (`Vorgang`): the members sent, and always the time and the employee of the "
                    "change (`UpdDatum`, `MitarbeiterNrUpd`). With `classification` it also writes a protocol row "
                    "(`VorgangKlassProt`) with the old and the new classification under the next protocol number. "
                    "All in one transaction. 500 \"Vorgang nicht gefunden\" when the process does not exist "
                    "(nothing written).",
     .request = R"({"process_nr":20005,"logged_in_employee_nr":1,"classification":3,)"
                R"("agreement":"Termin beim Kunden vereinbart"})",
     .answer = R"(true)"},
    {.path = "/update_process_text",
     .area = Area::processes,
     .summary = "Vorgangstext ergänzen",
     .description = "Appends a line (after CR LF) to the additional text of a process (`Vorgang.Zusatztext`) and "
                    "stamps time and employee of the change; concurrent appends to one process all survive. 500 "
                    "\"Vorgang nicht gefunden\" when the process does not exist.",
     .request = R"({"process_nr":20005,"logged_in_employee_nr":1,"text":"Kunde zurückgerufen"})",
     .answer = R"(true)"},
    {.path = "/get_processes",
     .area = Area::processes,
     .summary = "Vorgänge nach Klassifizierung und Datum",
     .description = "Lists the processes (`Vorgang`) of a classification and date range, in the database's order; "
                    "possibly none. Reads only.",
     .request = R"({"classification":7,"date_from":"2024-01-01","date_to":"2024-06-30"})",
     .answer = R"([{"process_number":20004,"date":"2024-02-05 10:00:00","problem":"Pflegebett benötigt",)"
               R"("agreement":"Lieferung und Aufbau","customer_appointment":"2024-02-08 13:00:00",)"
               R"("customer_number":10002,"classification_id":"7","internal_intermediary":null,)"
               R"("additional_text":"Aufbau im Erdgeschoss","customer_appointment_to":"2024-02-08 15:00:00",)"
               R"("vo_control_number":"12","supply_type_number":"1","employee_number":2,"branch_nr":1}])"},
    {.path = "/files/read_directory",
     .area = Area::files,
     .summary = "Verzeichnis auflisten",
     .description = "Lists a directory of the server: the body is its path (relative to the service's working "
                    "directory unless absolute), the answer the full path of every entry, files and subdirectories "
                    "alike. 400 \"Ungültiges Verzeichnis\" when it cannot be listed. Touches no table; any "
                    "directory the service may read.",
     .answers = {.bad_request = true},
     .request = "documents/stammdat/12/1",
     .answer = R"(["documents/stammdat/12/1/Verordnung.pdf"])"},
    {.path = "/files/read_files",
     .area = Area::files,
     .summary = "Dateien lesen",
     .description = "The content of named files of the server as base64, in the order of `files`. The first file "
                    "that cannot be read ends the request with 500. Touches no table; any file the service may "
                    "read.",
     .request = R"({"base_path":"documents/stammdat/12/1","files":["Verordnung.pdf"]})",
     .answer = R"([{"file_name":"Verordnung.pdf",)"
               R"("data":"QmVpc3BpZWxkb2t1bWVudCAxMjAwMSAoS1VOIDEwMDAxKTogVmVyb3JkbnVuZyBEci4gQmVja2VyCg=="}])"},
    {.path = "/files/delete_files",
     .area = Area::files,
     .summary = "Dateien löschen",
     .description = "Deletes named files of the server, in the order of `files`. The first that cannot be deleted "
                    "ends the request with 500; files deleted before it stay deleted. Touches no table; any file "
                    "the service may delete.",
     .request = R"({"base_path":"documents/stammdat/12/7","files":["Befund"]})",
     .answer = R"(true)"},
    {.path = "/insert_material_list_position",
     .area = Area::processes,
     .summary = "Materiallistenposition anlegen",
     .description = "Appends an unbooked entry to the material list of an order (`AuftragPosWW`) with the order's "
                    "next running number and records that number on the order (`auftrag.AuPosWWLfdNrMax`), in one "
                    "transaction. 400 \"Ungültiger Einkaufspreis\" for a price beyond single precision.",
     .answers = {.bad_request = true},
     .request = R"({"order_nr":30002,"int_article_nr":3,"amount":2,"purchasing_price_net":4.2,"branch_nr":1,)"
                R"("remark":"Stockhalter montieren"})",
     .answer = R"(true)"},
    {.path = "/calculate_private_position",
     .area = Area::processes,
     .summary = "Privatanteil einer Auftragsposition berechnen",
     .description = "Turns order positions into private positions: the price only in the four private-payment "
                    "columns, every other price of the position 0. Then rewrites the order's ten totals "
                    "(`auftrag.SumGNetto` and so on) from all its positions, rounded to cents, in single "
                    "precision. 400 \"Ungültiger Privatpreis für Position <n>\" for a price beyond single "
                    "precision, before any statement; the rest runs in one transaction under the order's sums lock.",
     .request = R"({"order_nr":30004,"updates":[{"position":1,"private_price":49.9}]})",
     .answer = R"(true)"},
    {.path = "/get_payer",
     .area = Area::people,
     .summary = "Kostenträger nach IK suchen",
     .description = "Lists the payers (`Kostentraeger`) whose IK number equals the body text (compared as text, "
                    "unchecked); possibly none. Reads only.",
     .text = Text::any,
     .request = "109900011",
     .answer = R"([{"kt_nr":1,"name1":"AOK Musterland","name2":"Die Gesundheitskasse","name3":null,"name4":null},)"
               R"({"kt_nr":6,"name1":"AOK Musterland","name2":"Geschäftsstelle Nord","name3":null,"name4":null}])"},
    {.path = "/insert_process",
     .area = Area::processes,
     .summary = "Vorgang anlegen",
     .description = "Creates a process (`Vorgang`) under the next number of its number range: the branch's "
                    "(`FilialNummernkreise`) when program switch 1 is 1, else the global one (`Nummernkreise` row "
                    "1). Number and process are written in one transaction. 500 \"Programmschalter 1 konnte nicht "
                    "gefunden werden\" when the switch is missing. Answers the new process number.",
     .request = R"({"branch_nr":1,"date":"2024-07-01","problem":"Rollator quietscht",)"
                R"("agreement":"Abholung zur Reparatur","customer_number":10002,"classification_id":3,)"
                R"("employee_number":1,"status_nr":1})",
     .answer = R"(20013)"},
    {.path = "/files/upload_at",
     .area = Area::files,
     .summary = "Datei in ein Verzeichnis schreiben",
     .description = "Writes a file into `directory`/`task_id` of the server (created when missing), outside the "
                    "document store and without a table row. Without `override` a taken name gives `stem_0.ext`, "
                    "`stem_1.ext`, ..., and no existing file is replaced, also by a parallel upload. 400 "
                    "\"Ungültiger Dateiname\" for a name that is not plain; 500 when the content is not base64 or "
                    "the file cannot be written.",
     .request = R"({"directory":"exchange","task_id":30001,"filename":"Lieferschein.pdf","override":false,)"
                R"("base64":"JVBERi0xLjQK"})",
     .answer = R"({"new_filename":null})"},
    {.path = "/update_order_position",
     .area = Area::processes,
     .summary = "Positionstexte eines Auftrags aus dem Artikelstamm setzen",
     .description = "Rewrites the printed text (`Auftragsposition.PosText`) of order positions: the two "
                    "description lines of an article, then a label with its value. Every article is looked up "
                    "first: an unknown one answers 500 \"Artikel nicht gefunden\" and changes nothing. Positions "
                    "that do not exist are left alone, without failure.",
     .request = R"({"order_nr":30002,"updates":[{"order_position":1,"int_article_nr":1,"parameter":"Silber",)"
                R"("parameter_text":"Farbe:"}]})",
     .answer = R"(true)"},
    {.path = "/update_place_of_application",
     .area = Area::processes,
     .summary = "Anwendungsort einer Auftragsposition setzen",
     .description = "Sets (or clears) the place of application of order positions "
                    "(`AuftragsPosition.AnwendungsOrt`), all in one transaction.",
     .request = R"({"order_nr":30002,"updates":[{"order_position":1,"identifier":"links"}]})",
     .answer = R"(true)"},
    {.path = "/recalculate_statutory_extra_payment",
     .area = Area::processes,
     .summary = "Gesetzliche Zuzahlung eines Auftrags neu berechnen",
     .description = "Computes the statutory co-payment of an order: 10 % of the gross of its positions that bear "
                    "co-payment (`Zuzahlung` > 0), at least 5 and at most 10 euros, booked on the first position; "
                    "re-prices every position after co-payment and rewrites the eight order totals, in single "
                    "precision, rounded to cents. A second run can give another amount (no column keeps the "
                    "original bearers). In one transaction under the order's sums lock.",
     .request = R"({"order_nr":30003})",
     .answer = R"(true)"},
    {.path = "/update_customer_payment_exemption",
     .area = Area::people,
     .summary = "Zuzahlungsbefreiung eines Kunden setzen",
     .description = "Sets a customer's three co-payment exemption columns (`Kunden.Zuzahlungsbefreiung`, "
                    "`ZuzahlBefreiung_von`, `ZuzahlBefreiung_bis`). The customer is not checked: an unknown number "
                    "changes nothing and still answers true.",
     .request = R"({"customer_number":10005,"payment_exemption":"J","payment_exemption_from":"2024-01-01",)"
                R"("payment_exemption_to":"2024-12-31"})",
     .answer = R"(true)"},
    {.path = "/update_customer_key",
     .area = Area::people,
     .summary = "Kundenschlüssel zuordnen oder entfernen",
     .description = "Assigns a customer key to a customer (`ZKdKundenSchluessel`), or removes the assignment when "
                    "`delete` is true. Removing one that does not exist succeeds; assigning one twice is refused "
                    "by the database (500 with its text).",
     .request = R"({"customer_number":10002,"customer_key_nr":2,"delete":false})",
     .answer = R"(true)"},
    {.path = "/update_order_status",
     .area = Area::processes,
     .summary = "Auftragsstatus setzen oder entfernen",
     .description = "Removes one status mark of an order, sets one, or both (removal first): the marks "
                    "(`AuftragStatusZuordnung`), one protocol row per removal and per setting "
                    "(`AuftragStatusProtokoll`) and, for a setting, the order's current status "
                    "(`auftrag.AuftragStatusNr`), all in one transaction. A setting takes the next transaction "
                    "number of the order; the protocol records the status the order came from. Neither member "
                    "given: true without a statement.",
     .request = R"({"order_nr":30002,"date":"2024-07-01","employee_nr":1,"text":"Genehmigung liegt vor",)"
                R"("set_order_status_nr":2})",
     .answer = R"(true)"},
    {.path = "/update_series_nr",
     .area = Area::aids,
     .summary = "Seriennummer eines Rehamittels setzen",
     .description = "Sets the serial number of an aid (`Rehamittel.SERIENNR`); an aid number that matches no aid "
                    "changes nothing and still succeeds.",
     .request = R"({"rm_nr":4702,"series_nr":"SN-2022-004702"})",
     .answer = R"(true)"},
    {.path = "/customer/update_payer",
     .area = Area::people,
     .summary = "Kostenträger eines Kunden setzen",
     .description = "Assigns a payer to a customer (`Kunden.KKNR`). Neither number is checked: an unknown customer "
                    "changes nothing and still answers true.",
     .request = R"({"customer_nr":10004,"kt_nr":5})",
     .answer = R"(true)"},
    {.path = "/get_sequence_control",
     .area = Area::processes,
     .summary = "Ablaufsteuerung lesen",
     .description = "Lists the sequence-control entries (`AblaufSteuer`) that are not shop sales, flat, ordered by "
                    "parent number (entries without a parent first) and, under one parent, by their own number; "
                    "the client builds the tree from `parent_number`. Reads only.",
     .request = R"({"sequence_control_number":2})",
     .answer = R"([{"sequence_control_number":2,"description":"Rollstuhlversorgung","parent_number":1,)"
               R"("process_control_number":null,"process_control_number2":1,"shop_sales":false}])"},
    {.path = "/get_process_control_from_sequence",
     .area = Area::processes,
     .summary = "Prozesssteuerung zu einem Ablaufsteuerungseintrag",
     .description = "Resolves a sequence-control entry to its process-control number for a payer group: the "
                    "entry's own `VOSteuerNr`, else the one that its process control (`ProzessSteuerPos` by "
                    "`ProzessSteuerPos_KTG`) gives the payer group, or null when it gives none. 500 "
                    "\"Ablaufsteuerung nicht gefunden\" for no entry, a shop-sales entry or one whose shop-sales "
                    "flag is not set; 500 \"Weder VOSteuerNr noch ProzessSteuerNr vorhanden\" when the entry has "
                    "neither. Reads only.",
     .request = R"({"sequence_control_number":2,"kt_nr":2})",
     .answer = R"(12)"},
    {.path = "/get_stk",
     .area = Area::aids,
     .summary = "Sicherheitstechnische Kontrollen eines Rehamittels",
     .description = "The safety-check plan of an aid (`RehaSTK`), in the database's order; possibly empty. Reads "
                    "only.",
     .request = R"({"reha_nr":4701})",
     .answer = R"([{"reha_nr":4701,"stk_art_nr":1,"stk_execute":1,"stk_days":365,)"
               R"("proposal_at":"2025-03-01 00:00:00"},{"reha_nr":4701,"stk_art_nr":2,"stk_execute":1,)"
               R"("stk_days":730,"proposal_at":"2026-03-01 00:00:00"}])"},
    {.path = "/insert_stk",
     .area = Area::aids,
     .summary = "Prüfart einer sicherheitstechnischen Kontrolle anlegen",
     .description = "Adds a check type to an aid's safety-check plan (`RehaSTK`), without looking anything up "
                    "first.",
     .request = R"({"reha_nr":4702,"stk_type_nr":1,"stk_execute":1,"stk_days":365,"proposal_at":"2025-07-01"})",
     .answer = R"(true)"},
    {.path = "/insert_stk_history",
     .area = Area::aids,
     .summary = "Durchgeführte sicherheitstechnische Kontrolle erfassen",
     .description = "Records a safety check carried out (`RehaSTKHistorie`) under the aid's next running number "
                    "(the highest plus 1, 1 for the first), in one transaction under an exclusive lock of the "
                    "table.",
     .request = R"({"reha_nr":4701,"stk_type_nr":1,"employee_nr":3,"proposal_at":"2025-03-01",)"
                R"("execution_at":"2025-02-27"})",
     .answer = R"(true)"},
    {.path = "/get_prescriber",
     .area = Area::people,
     .summary = "Verordner suchen",
     .description = "Lists the prescribers (`verordner`) that match every member given. 500 \"Die Suche muss "
                    "eingeschränkt werden\" when none is given. Reads only.",
     .request = R"({"va_nr":"223456701"})",
     .answer = R"([{"prescriber_nr":2,"short_name":"SCHULZE","salutation":"Frau Dr.","name1":"Schulze",)"
               R"("name2":"Eva","name3":"Allgemeinmedizin","name4":"Hausarztpraxis am Markt",)"
               R"("email":"schulze@example.de","street":"Am Markt 7","postal_code":"12345","place":"Musterstadt",)"
               R"("phone1":"0301 222220","phone2":"0171 2222222","fax":null,"operation_nr":"223456700",)"
               R"("ik_nr":"261234568","va_nr":"223456701"}])"},
    {.path = "/insert_rm",
     .area = Area::aids,
     .summary = "Rehamittel anlegen",
     .description = "Creates an aid (`Rehamittel`): checks the product group (500 \"Warengruppe nicht gefunden\"), "
                    "then, under the lock of the number range `REHAMITTEL` (`Nummernkreise`), creates the aid with "
                    "the next aid number (1 when the range holds none) and advances the range, in one transaction. "
                    "Answers the new aid number.",
     .request = R"({"status":2,"product_group_number":"12","short_description":"RS Leicht 42",)"
                R"("description1":"Leichtgewichtrollstuhl","description2":"Sitzbreite 42 cm","model":"Vario L",)"
                R"("fahrg_nr":"FG-4712","serien_nr":"SN-2024-004712","seat_width":"42 cm","build_year":"2024",)"
                R"("register_number":"R-12-0012","branch_nr":1,"himi_nr":"18.50.02.0012",)"
                R"("description3":"mit Steckachsen","condition":1,"new_value":890,"inventory_number":"INV-4712"})",
     .answer = R"(4712)"},
    {.path = "/update_rm",
     .area = Area::aids,
     .summary = "Rehamittel ändern",
     .description = "Replaces an aid's master data: checks the product group, then the aid (500 \"Warengruppe "
                    "nicht gefunden\", 500 \"Rehamittel nicht gefunden\"; nothing written), then writes every "
                    "master-data column of `Rehamittel`, an absent member as NULL. Number, creation date, "
                    "ownership, payer type, storage place and customer stay.",
     .request = R"({"reha_nr":4711,"status":1,"product_group_number":"16","short_description":"Pflegebett Vario",)"
                R"("description1":"Pflegebett elektrisch","description2":"mit Seitengittern","model":"Vario Care",)"
                R"("fahrg_nr":null,"serien_nr":"SN-2020-004711","seat_width":null,"build_year":"2020",)"
                R"("register_number":"R-16-0011","branch_nr":1,"himi_nr":"19.40.01.0011","description3":null,)"
                R"("condition":2,"new_value":1450,"inventory_number":"INV-4711"})",
     .answer = R"(true)"},
    {.path = "/insert_customer",
     .area = Area::people,
     .summary = "Kunden anlegen",
     .description = "Creates a customer (`Kunden`) under the next number of the customer number range "
                    "(`Nummernkreise` row 13), advances the range and writes an audit row to `Protokoll`, all in "
                    "one transaction. The customer status is derived from `kknr` and `extended_status`. Answers "
                    "the new customer number.",
     .request = R"({"name1":"Hoffmann","name2":"Erika","street":"Ulmenweg 8","country_code":"D",)"
                R"("postal_code":"12345","city":"Musterstadt","phone1":"0301 998877","birthday":"1952-09-14",)"
                R"("kknr":1,"mgl_nr1":"A998877660","prescriber_nr":1,"p_level":"2","extended_status":"10000",)"
                R"("payment_exemption":"N","employee_create":1,"care_level":"2","payer_group_number":1})",
     .answer = R"(10093)"},
    {.path = "/update_customer",
     .area = Area::people,
     .summary = "Kunden ändern",
     .description = "Changes the columns of a customer (`Kunden`) whose members are present; a new first name also "
                    "sets the short name, in upper case. 500 \"Kunde nicht gefunden\" for an unknown customer "
                    "(nothing written).",
     .request = R"({"customer_nr":10006,"phone2":"0171 9988776","email":"e.krueger@example.de"})",
     .answer = R"(true)"},
    {.path = "/delete_material_list_position",
     .area = Area::processes,
     .summary = "Materiallistenposition löschen",
     .description = "Removes an entry from an order's material list (`AuftragPosWW`); true also when there is "
                    "none. A booked entry stays until its booking is taken back (500 \"Der Artikel ist bereits "
                    "gebucht\").",
     .request = R"({"id":13})",
     .answer = R"(true)"},
    {.path = "/update_material_list_position",
     .area = Area::processes,
     .summary = "Materiallistenposition ändern",
     .description = "Changes the members present of a material list entry (`AuftragPosWW`). A booked entry keeps "
                    "its article, branch and quantity (500 \"Der Artikel ist bereits gebucht\"); its other members "
                    "stay changeable. 400 \"Ungültiger Einkaufspreis\" for a price beyond single precision. "
                    "Nothing to change: true without a statement.",
     .answers = {.bad_request = true},
     .request = R"({"id":3,"amount":2,"remark":"zweites Stück für das Schlafzimmer"})",
     .answer = R"(true)"},
    {.path = "/book_material_position",
     .area = Area::processes,
     .summary = "Materiallistenposition vom Lager buchen",
     .description = "Books a material list entry against the stock of its booking branch (its delivered quantity "
                    "from free stock to order stock in `ArtikelFiliale`) or takes the booking back, journals the "
                    "movement (`ArtikelBewegung`) and marks the entry (`AuftragPosWW.Auftragsbestand_flg`). The "
                    "checks come first, each a 500 with its text and nothing written: \"Die Auftragsposition nicht "
                    "gefunden\", \"Der Artikel ist bereits gebucht\" (the entry is already in the state asked for, "
                    "either way), \"Der Artikel nicht gefunden\", \"Der Artikel ist nicht zur Lagerbuchung "
                    "freigegeben\", \"Die Filiale wurde nicht gefunden\", \"Die Filiale ist nicht zur Lagerbuchung "
                    "freigegeben\", \"Der Artikel wurde in der Filiale nicht gefunden\", \"Der Lagerbestand des "
                    "Artikels ist zu gering\", \"Der Auftragsbestand des Artikels ist zu gering\". The stock "
                    "change, the movement and the mark are written in one transaction.",
     .request = R"({"pos_id":1,"book":true,"employee_nr":1})",
     .answer = R"(true)"},
});

}  // namespace tessaro::api::docs
