/*
 * Builds the table of route descriptions anew on each call, pairing a path with a German title and
 * the parameters that json::params_of derives from the request type. The parameters follow the
 * record types, while a further route needs its own entry here.
 */
#include "handler/service/get_endpoints.hpp"

#include "handler/files/file_copy.hpp"
#include "handler/people/update_customer_key.hpp"
#include "handler/processes/insert_process.hpp"
#include "handler/processes/insert_wv.hpp"
#include "handler/processes/update_order_status.hpp"
#include "handler/processes/update_process.hpp"
#include "handler/processes/update_process_text.hpp"
#include "json/params.hpp"

namespace tessaro::handler {

Result<std::map<std::string, EndpointDescription>> get_endpoints() {
    // The map sorts by path, so /files/copy comes first whatever the order below; a path entered
    // twice would keep just one entry.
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
