// The route table: every path the service answers, its method and its handler.
#include <algorithm>
#include <array>

#include "api/route.hpp"
#include "handler/execute_query.hpp"
#include "handler/get_endpoints.hpp"
#include "handler/get_process.hpp"
#include "handler/get_processes.hpp"
#include "handler/get_rehamittel.hpp"
#include "handler/get_user.hpp"
#include "handler/get_version.hpp"
#include "handler/login.hpp"

namespace tessaro::api {

std::span<const Route> routes() {
    static constexpr auto table = std::to_array<Route>({
        {"/customer_ik_number", Method::post, not_implemented, false},
        {"/login", Method::post, bind<&handler::login>, true},
        {"/get_rehamittel", Method::post, bind<&handler::get_rehamittel>, true},
        {"/update_rehamittel", Method::post, not_implemented, false},
        {"/update_rehamittel_status", Method::post, not_implemented, false},
        {"/get_customer", Method::post, not_implemented, false},
        {"/get_process", Method::post, bind<&handler::get_process>, true},
        {"/get_article", Method::post, not_implemented, false},
        {"/get_rmauftrag", Method::post, not_implemented, false},
        {"/insert_fall", Method::post, not_implemented, false},
        {"/update_rmauftrag", Method::post, not_implemented, false},
        {"/insert_fallposition", Method::post, not_implemented, false},
        {"/return_rm", Method::post, not_implemented, false},
        {"/insert_wv", Method::post, not_implemented, false},
        {"/version", Method::get, bind<&handler::get_version>, false},
        {"/customer/text", Method::post, not_implemented, false},
        {"/customer/key", Method::post, not_implemented, false},
        {"/customer/sales_key", Method::post, not_implemented, false},
        {"/customer/processes", Method::post, not_implemented, false},
        {"/customer/products", Method::post, not_implemented, false},
        {"/customer/rm", Method::post, not_implemented, false},
        {"/files/save_dir", Method::get, not_implemented, false},
        {"/files/naming", Method::get, not_implemented, false},
        {"/files/process", Method::post, not_implemented, false},
        {"/files/order", Method::post, not_implemented, false},
        {"/files/customer", Method::post, not_implemented, false},
        {"/files/rm", Method::post, not_implemented, false},
        {"/files/download", Method::post, not_implemented, false},
        {"/insert_rm_movement", Method::post, not_implemented, false},
        {"/customer/contact_person", Method::post, not_implemented, false},
        {"/execute_query", Method::post, bind<&handler::execute_query>, true},
        {"/files/upload", Method::post, not_implemented, false},
        {"/endpoints", Method::get, bind<&handler::get_endpoints>, false},
        {"/get_user", Method::post, bind<&handler::get_user>, true},
        {"/files/copy", Method::post, not_implemented, false},
        {"/acme", Method::post, not_implemented, false},
        {"/update_certificate", Method::post, not_implemented, false},
        {"/update_process", Method::post, not_implemented, false},
        {"/update_process_text", Method::post, not_implemented, false},
        {"/get_processes", Method::post, bind<&handler::get_processes>, true},
        {"/files/read_directory", Method::post, not_implemented, false},
        {"/files/read_files", Method::post, not_implemented, false},
        {"/files/delete_files", Method::post, not_implemented, false},
        {"/insert_material_list_position", Method::post, not_implemented, false},
        {"/calculate_private_position", Method::post, not_implemented, false},
        {"/get_payer", Method::post, not_implemented, false},
        {"/insert_process", Method::post, not_implemented, false},
        {"/files/upload_at", Method::post, not_implemented, false},
        {"/update_order_position", Method::post, not_implemented, false},
        {"/update_place_of_application", Method::post, not_implemented, false},
        {"/recalculate_statutory_extra_payment", Method::post, not_implemented, false},
        {"/update_customer_payment_exemption", Method::post, not_implemented, false},
        {"/update_customer_key", Method::post, not_implemented, false},
        {"/update_order_status", Method::post, not_implemented, false},
        {"/update_series_nr", Method::post, not_implemented, false},
        {"/customer/update_payer", Method::post, not_implemented, false},
        {"/get_sequence_control", Method::post, not_implemented, false},
        {"/get_process_control_from_sequence", Method::post, not_implemented, false},
        {"/get_stk", Method::post, not_implemented, false},
        {"/insert_stk", Method::post, not_implemented, false},
        {"/insert_stk_history", Method::post, not_implemented, false},
        {"/get_prescriber", Method::post, not_implemented, false},
        {"/insert_rm", Method::post, not_implemented, false},
        {"/update_rm", Method::post, not_implemented, false},
        {"/insert_customer", Method::post, not_implemented, false},
        {"/update_customer", Method::post, not_implemented, false},
        {"/delete_material_list_position", Method::post, not_implemented, false},
        {"/update_material_list_position", Method::post, not_implemented, false},
        {"/book_material_position", Method::post, not_implemented, false},
    });
    return table;
}

const Route* find_route(std::string_view path) {
    auto all = routes();
    auto it = std::ranges::find(all, path, &Route::path);
    return it == all.end() ? nullptr : &*it;
}

http::Response not_implemented(std::string_view) { return failure_answer("Nicht implementiert", 501); }

}  // namespace tessaro::api
