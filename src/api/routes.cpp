// The route table: every path the service answers, its method and its handler.
#include <algorithm>
#include <array>

#include "api/route.hpp"
#include "api/route_docs.hpp"
#include "handler/aids/get_article.hpp"
#include "handler/aids/get_rehamittel.hpp"
#include "handler/aids/get_rmauftrag.hpp"
#include "handler/aids/get_stk.hpp"
#include "handler/aids/insert_fall.hpp"
#include "handler/aids/insert_fallposition.hpp"
#include "handler/aids/insert_rm.hpp"
#include "handler/aids/insert_rm_movement.hpp"
#include "handler/aids/insert_stk.hpp"
#include "handler/aids/insert_stk_history.hpp"
#include "handler/aids/return_rm.hpp"
#include "handler/aids/update_rehamittel.hpp"
#include "handler/aids/update_rehamittel_status.hpp"
#include "handler/aids/update_rm.hpp"
#include "handler/aids/update_rmauftrag.hpp"
#include "handler/aids/update_series_nr.hpp"
#include "handler/certificates/acme_update.hpp"
#include "handler/certificates/update_certificate.hpp"
#include "handler/files/delete_files.hpp"
#include "handler/files/file_copy.hpp"
#include "handler/files/file_customer.hpp"
#include "handler/files/file_download.hpp"
#include "handler/files/file_naming.hpp"
#include "handler/files/file_order.hpp"
#include "handler/files/file_process.hpp"
#include "handler/files/file_rm.hpp"
#include "handler/files/file_upload.hpp"
#include "handler/files/file_upload_at.hpp"
#include "handler/files/files_save_directory.hpp"
#include "handler/files/read_directory.hpp"
#include "handler/files/read_files.hpp"
#include "handler/people/customer_ik_number.hpp"
#include "handler/people/customer_sub_records.hpp"
#include "handler/people/customer_update_payer.hpp"
#include "handler/people/get_customer.hpp"
#include "handler/people/get_payer.hpp"
#include "handler/people/get_prescriber.hpp"
#include "handler/people/get_user.hpp"
#include "handler/people/insert_customer.hpp"
#include "handler/people/login.hpp"
#include "handler/people/update_customer.hpp"
#include "handler/people/update_customer_key.hpp"
#include "handler/people/update_customer_payment_exemption.hpp"
#include "handler/processes/book_material_position.hpp"
#include "handler/processes/calculate_private_position.hpp"
#include "handler/processes/delete_material_list_position.hpp"
#include "handler/processes/get_process.hpp"
#include "handler/processes/get_process_control_from_sequence.hpp"
#include "handler/processes/get_processes.hpp"
#include "handler/processes/get_sequence_control.hpp"
#include "handler/processes/insert_material_list_position.hpp"
#include "handler/processes/insert_process.hpp"
#include "handler/processes/insert_wv.hpp"
#include "handler/processes/recalculate_statutory_extra_payment.hpp"
#include "handler/processes/update_material_list_position.hpp"
#include "handler/processes/update_order_position.hpp"
#include "handler/processes/update_order_status.hpp"
#include "handler/processes/update_place_of_application.hpp"
#include "handler/processes/update_process.hpp"
#include "handler/processes/update_process_text.hpp"
#include "handler/service/execute_query.hpp"
#include "handler/service/get_endpoints.hpp"
#include "handler/service/get_version.hpp"

namespace tessaro::api {

namespace {

// A row's position is more than layout: Router stores pointers to these rows and counts a request
// under the row's index, so "/login" is metrics slot 1 and a row inserted above it would move it
// to slot 2. The order has no effect on matching, which is by exact path. The rows live in static
// storage, which keeps those pointers and the path views used as map keys valid for the whole run.
// A Method::get row also answers HEAD. Runs::on_io_thread makes dispatch call the handler directly
// on its own thread, so such a handler must not block; the other rows take Route's default.
constexpr auto table = std::to_array<Route>({
    {"/customer_ik_number", Method::post, bind<&handler::customer_ik_number>},
    {"/login", Method::post, bind<&handler::login>},
    {"/get_rehamittel", Method::post, bind<&handler::get_rehamittel>},
    {"/update_rehamittel", Method::post, bind<&handler::update_rehamittel>},
    {"/update_rehamittel_status", Method::post, bind<&handler::update_rehamittel_status>},
    {"/get_customer", Method::post, bind<&handler::get_customer>},
    {"/get_process", Method::post, bind<&handler::get_process>},
    {"/get_article", Method::post, bind<&handler::get_article>},
    {"/get_rmauftrag", Method::post, bind<&handler::get_rmauftrag>},
    {"/insert_fall", Method::post, bind<&handler::insert_fall>},
    {"/update_rmauftrag", Method::post, bind<&handler::update_rmauftrag>},
    {"/insert_fallposition", Method::post, bind<&handler::insert_fallposition>},
    {"/return_rm", Method::post, bind<&handler::return_rm>},
    {"/insert_wv", Method::post, bind<&handler::insert_wv>},
    {"/version", Method::get, bind<&handler::get_version>, Runs::on_io_thread},
    {"/customer/text", Method::post, bind<&handler::customer_text>},
    {"/customer/key", Method::post, bind<&handler::customer_key>},
    {"/customer/sales_key", Method::post, bind<&handler::customer_sales_key>},
    {"/customer/processes", Method::post, bind<&handler::customer_processes>},
    {"/customer/products", Method::post, bind<&handler::customer_products>},
    {"/customer/rm", Method::post, bind<&handler::customer_rm>},
    {"/files/save_dir", Method::get, bind<&handler::files_save_directory>},
    {"/files/naming", Method::get, bind<&handler::file_naming>},
    {"/files/process", Method::post, bind<&handler::file_process>},
    {"/files/order", Method::post, bind<&handler::file_order>},
    {"/files/customer", Method::post, bind<&handler::file_customer>},
    {"/files/rm", Method::post, bind<&handler::file_rm>},
    {"/files/download", Method::post, bind<&handler::file_download>},
    {"/insert_rm_movement", Method::post, bind<&handler::insert_rm_movement>},
    {"/customer/contact_person", Method::post, bind<&handler::customer_contact_person>},
    {"/execute_query", Method::post, bind<&handler::execute_query>},
    {"/files/upload", Method::post, bind<&handler::file_upload>},
    {"/endpoints", Method::get, bind<&handler::get_endpoints>, Runs::on_io_thread},
    {"/get_user", Method::post, bind<&handler::get_user>},
    {"/files/copy", Method::post, bind<&handler::file_copy>},
    {"/acme", Method::post, bind<&handler::acme_update>},
    {"/update_certificate", Method::post, bind<&handler::update_certificate>},
    {"/update_process", Method::post, bind<&handler::update_process>},
    {"/update_process_text", Method::post, bind<&handler::update_process_text>},
    {"/get_processes", Method::post, bind<&handler::get_processes>},
    {"/files/read_directory", Method::post, bind<&handler::read_directory>},
    {"/files/read_files", Method::post, bind<&handler::read_files>},
    {"/files/delete_files", Method::post, bind<&handler::delete_files>},
    {"/insert_material_list_position", Method::post, bind<&handler::insert_material_list_position>},
    {"/calculate_private_position", Method::post, bind<&handler::calculate_private_position>},
    {"/get_payer", Method::post, bind<&handler::get_payer>},
    {"/insert_process", Method::post, bind<&handler::insert_process>},
    {"/files/upload_at", Method::post, bind<&handler::file_upload_at>},
    {"/update_order_position", Method::post, bind<&handler::update_order_position>},
    {"/update_place_of_application", Method::post, bind<&handler::update_place_of_application>},
    {"/recalculate_statutory_extra_payment", Method::post, bind<&handler::recalculate_statutory_extra_payment>},
    {"/update_customer_payment_exemption", Method::post, bind<&handler::update_customer_payment_exemption>},
    {"/update_customer_key", Method::post, bind<&handler::update_customer_key>},
    {"/update_order_status", Method::post, bind<&handler::update_order_status>},
    {"/update_series_nr", Method::post, bind<&handler::update_series_nr>},
    {"/customer/update_payer", Method::post, bind<&handler::customer_update_payer>},
    {"/get_sequence_control", Method::post, bind<&handler::get_sequence_control>},
    {"/get_process_control_from_sequence", Method::post, bind<&handler::get_process_control_from_sequence>},
    {"/get_stk", Method::post, bind<&handler::get_stk>},
    {"/insert_stk", Method::post, bind<&handler::insert_stk>},
    {"/insert_stk_history", Method::post, bind<&handler::insert_stk_history>},
    {"/get_prescriber", Method::post, bind<&handler::get_prescriber>},
    {"/insert_rm", Method::post, bind<&handler::insert_rm>},
    {"/update_rm", Method::post, bind<&handler::update_rm>},
    {"/insert_customer", Method::post, bind<&handler::insert_customer>},
    {"/update_customer", Method::post, bind<&handler::update_customer>},
    {"/delete_material_list_position", Method::post, bind<&handler::delete_material_list_position>},
    {"/update_material_list_position", Method::post, bind<&handler::update_material_list_position>},
    {"/book_material_position", Method::post, bind<&handler::book_material_position>},
});

// Counts the entries of docs::routes whose path equals this one, character for character. Zero
// matches (a route without documentation) and two or more (documented twice) both give false. It
// is constexpr so that the static_assert below can run it during compilation, which also requires
// docs::routes to be a constant.
constexpr bool documented_once(std::string_view path) {
    int found = 0;
    // The comparison adds 1 for a match and 0 otherwise. The loop runs to the end instead of
    // stopping at the first match, because a second entry for the same path has to be seen:
    // entries "/a", "/b", "/a" give 2 for "/a", and the result is false.
    for (const auto& doc : docs::routes) found += doc.path == path;
    return found == 1;
}
// Checks the table against the documentation by path and then by size. The lookup ignores
// positions, so the two lists may be in different orders. The nested loops cost compile time only.
constexpr bool every_route_documented() {
    for (const auto& route : table)
        if (!documented_once(route.path)) return false;
    // The loop above looks from the table towards the documentation and would not notice an entry
    // for a path that has no route. With distinct paths in the table, equal sizes rule that out:
    // two routes, each found once among three entries, leave one entry over, and 3 == 2 is false.
    return docs::routes.size() == table.size();
}
// Adding, renaming or removing a route therefore means changing docs::routes in the same step, or
// the build stops here.
static_assert(every_route_documented(), "every route needs exactly one entry in docs::routes, and nothing else");

// Compares the numeric value of each entry's area with the entry's index, so that an Area value
// can serve directly as an index into docs::areas. Values 0, 1, 2 pass; 0, 2, 1 fail at index 1,
// and a repeated or skipped value fails in the same way.
constexpr bool areas_in_order() {
    for (std::size_t i = 0; i < docs::areas.size(); ++i)
        if (static_cast<std::size_t>(docs::areas[i].area) != i) return false;
    return true;
}
// Reordering the enumerators of Area without moving the entries of docs::areas breaks the build
// here, before an index could pick the wrong entry.
static_assert(areas_in_order(), "one entry per area, in the order of Area");

}  // namespace

// Each call gives a view of the same storage, and Router's constructor relies on this: it compares
// the data pointer with its own span's to decide whether requests are counted in the metrics. A
// copy of the table would have another address and go uncounted.
std::span<const Route> routes() { return table; }

// An entry's index here need not match the index of its route in routes(); join the two by path.
std::span<const RouteDoc> route_docs() { return docs::routes; }

// Entry i describes the Area whose numeric value is i, as asserted above.
std::span<const AreaDoc> area_docs() { return docs::areas; }

// Scans the table from the front without needing a Router, whose own find uses a hash map. The
// path must match exactly, so a target that still carries its query, such as "/version?x=1", gives
// null.
const Route* find_route(std::string_view path) {
    auto all = routes();
    auto it = std::ranges::find(all, path, &Route::path);
    // The span is a local, but the iterator refers to the static table, so the returned pointer
    // stays valid after the call and the caller does not own it.
    return it == all.end() ? nullptr : &*it;
}

}  // namespace tessaro::api
