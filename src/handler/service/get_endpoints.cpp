#include "handler/service/get_endpoints.hpp"

#include <array>
#include <string_view>

#include "handler/files/file_copy.hpp"
#include "handler/people/update_customer_key.hpp"
#include "handler/processes/insert_process.hpp"
#include "handler/processes/insert_wv.hpp"
#include "handler/processes/update_order_status.hpp"
#include "handler/processes/update_process.hpp"
#include "handler/processes/update_process_text.hpp"
#include "json/params.hpp"

using namespace std::string_view_literals;

// The German labels of the described request records, one per member in declared order; names,
// types and order come from the records themselves.
namespace tessaro::json {

template <>
struct Labels<handler::InsertWvRequest> {
    static constexpr std::array desc = {
        "Bereich"sv,
        "Satz Nr"sv,
        "Mitarbeiternummer, des aktuellen Nutzers"sv,
        "Mitarbeiternummer, der die Wiedervorlage erhält"sv,
        "Erfassungsdatum"sv,
        "Zeitraum in Tagen"sv,
        "Datum"sv,
        "Bemerkung"sv,
        "Nummer einer Wiedervorlagengruppe, der die Wiedervorlage erhält"sv,
    };
};

template <>
struct Labels<handler::FileCopyFilter> {
    static constexpr std::array desc = {
        "Stammdatendateinummer"sv, "Kennung"sv,        "Nummer"sv, "Mitarbeiter Nr"sv, "Dateiname"sv, "Datum"sv,
        "Beschreibung"sv,          "Save Dateiname"sv,
    };
};

template <>
struct Labels<handler::FileCopyFile> {
    static constexpr std::array desc = {"Kennung"sv, "Nummer"sv, "Mitarbeiter Nr"sv, "Dateiname"sv, "Beschreibung"sv};
};

template <>
struct Labels<handler::FileCopyRequest> {
    static constexpr std::array desc = {"Filter"sv, "Datei kopieren?"sv, "Neue Datei"sv};
};

template <>
struct Labels<handler::UpdateProcessRequest> {
    static constexpr std::array desc = {
        "Vorgangsnummer"sv,
        "Nummer des eingeloggten Mitarbeiter"sv,
        "Klassifizierungs ID"sv,
        "Mitarbeiternummer"sv,
        "Problem"sv,
        "Vereinbarung"sv,
        "Datum"sv,
        "Interner Vermittler"sv,
        "Kundentermin von"sv,
        "Kundentermin bis"sv,
        "VOSteuerNr"sv,
        "Versorgungsartnummer"sv,
        "Fremdreferenz"sv,
        "Filialnummer"sv,
    };
};

template <>
struct Labels<handler::UpdateProcessTextRequest> {
    static constexpr std::array desc = {"Vorgangsnummer"sv, "Nummer des eingeloggten Mitarbeiter"sv, "Vorgangstext"sv};
};

template <>
struct Labels<handler::InsertProcessRequest> {
    static constexpr std::array desc = {
        "Filial Nr"sv,
        "Datum"sv,
        "Problem"sv,
        "Vereinbarung"sv,
        "Kundentermin von"sv,
        "Kundentermin bis"sv,
        "Kundennummer"sv,
        "Klassifizierung Id"sv,
        "Interner Vermittler"sv,
        "Zusatztext"sv,
        "Vorgangssteuerungsnummer"sv,
        "Versorgungsartnummer"sv,
        "Mitarbeiternummer"sv,
        "Statusnummer"sv,
    };
};

template <>
struct Labels<handler::UpdateCustomerKeyRequest> {
    static constexpr std::array desc = {"Kundennummer"sv, "Kundenschlüsselnummer"sv, "Löschen?"sv};
};

template <>
struct Labels<handler::UpdateOrderStatusRequest> {
    static constexpr std::array desc = {
        "Auftragnummer"sv,
        "Datum"sv,
        "Mitarbeiternummer"sv,
        "Bemerkung"sv,
        "Auftragstatusnummer zum Setzen"sv,
        "Auftragstatusnummer zum Löschen"sv,
    };
};

}  // namespace tessaro::json

namespace tessaro::handler {

Result<std::map<std::string, EndpointDescription>> get_endpoints() {
    return std::map<std::string, EndpointDescription>{
        {"/insert_wv", {"Wiedervorlage anlegen", json::params_of<InsertWvRequest>()}},
        {"/files/copy", {"Datei kopieren/verschieben", json::params_of<FileCopyRequest>()}},
        {"/update_process", {"Vorgang updaten", json::params_of<UpdateProcessRequest>()}},
        {"/update_process_text", {"Vorgangstext updaten", json::params_of<UpdateProcessTextRequest>()}},
        {"/insert_process", {"Vorgang einfügen", json::params_of<InsertProcessRequest>()}},
        {"/update_customer_key", {"Kundenschlüssel updaten", json::params_of<UpdateCustomerKeyRequest>()}},
        {"/update_order_status", {"Auftragsstatus updaten", json::params_of<UpdateOrderStatusRequest>()}},
    };
}

}  // namespace tessaro::handler
