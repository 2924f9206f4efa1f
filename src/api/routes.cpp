// The route table: every path the service answers, its method and its handler.
#include <algorithm>
#include <array>

#include "api/route.hpp"
#include "handler/service/execute_query.hpp"
#include "handler/service/get_endpoints.hpp"
#include "handler/processes/get_process.hpp"
#include "handler/processes/get_processes.hpp"
#include "handler/aids/get_rehamittel.hpp"
#include "handler/people/get_user.hpp"
#include "handler/service/get_version.hpp"
#include "handler/people/login.hpp"
#include "handler/people/customer_ik_number.hpp"
#include "handler/people/customer_sub_records.hpp"
#include "handler/people/customer_update_payer.hpp"
#include "handler/people/get_customer.hpp"
#include "handler/people/get_payer.hpp"
#include "handler/people/get_prescriber.hpp"
#include "handler/people/insert_customer.hpp"
#include "handler/people/update_customer.hpp"
#include "handler/people/update_customer_key.hpp"
#include "handler/people/update_customer_payment_exemption.hpp"

namespace tessaro::api {

std::span<const Route> routes() {
    static constexpr auto table = std::to_array<Route>({
        {"/customer_ik_number", Method::post, bind<&handler::customer_ik_number>},
        {"/login", Method::post, bind<&handler::login>},
        {"/get_rehamittel", Method::post, bind<&handler::get_rehamittel>},
        {"/update_rehamittel", Method::post},
        {"/update_rehamittel_status", Method::post},
        {"/get_customer", Method::post, bind<&handler::get_customer>},
        {"/get_process", Method::post, bind<&handler::get_process>},
        {"/get_article", Method::post},
        {"/get_rmauftrag", Method::post},
        {"/insert_fall", Method::post},
        {"/update_rmauftrag", Method::post},
        {"/insert_fallposition", Method::post},
        {"/return_rm", Method::post},
        {"/insert_wv", Method::post},
        {"/version", Method::get, bind<&handler::get_version>, Runs::on_io_thread},
        {"/customer/text", Method::post, bind<&handler::customer_text>},
        {"/customer/key", Method::post, bind<&handler::customer_key>},
        {"/customer/sales_key", Method::post, bind<&handler::customer_sales_key>},
        {"/customer/processes", Method::post, bind<&handler::customer_processes>},
        {"/customer/products", Method::post, bind<&handler::customer_products>},
        {"/customer/rm", Method::post, bind<&handler::customer_rm>},
        {"/files/save_dir", Method::get},
        {"/files/naming", Method::get},
        {"/files/process", Method::post},
        {"/files/order", Method::post},
        {"/files/customer", Method::post},
        {"/files/rm", Method::post},
        {"/files/download", Method::post},
        {"/insert_rm_movement", Method::post},
        {"/customer/contact_person", Method::post, bind<&handler::customer_contact_person>},
        {"/execute_query", Method::post, bind<&handler::execute_query>},
        {"/files/upload", Method::post},
        {"/endpoints", Method::get, bind<&handler::get_endpoints>, Runs::on_io_thread},
        {"/get_user", Method::post, bind<&handler::get_user>},
        {"/files/copy", Method::post},
        {"/acme", Method::post},
        {"/update_certificate", Method::post},
        {"/update_process", Method::post},
        {"/update_process_text", Method::post},
        {"/get_processes", Method::post, bind<&handler::get_processes>},
        {"/files/read_directory", Method::post},
        {"/files/read_files", Method::post},
        {"/files/delete_files", Method::post},
        {"/insert_material_list_position", Method::post},
        {"/calculate_private_position", Method::post},
        {"/get_payer", Method::post, bind<&handler::get_payer>},
        {"/insert_process", Method::post},
        {"/files/upload_at", Method::post},
        {"/update_order_position", Method::post},
        {"/update_place_of_application", Method::post},
        {"/recalculate_statutory_extra_payment", Method::post},
        {"/update_customer_payment_exemption", Method::post, bind<&handler::update_customer_payment_exemption>},
        {"/update_customer_key", Method::post, bind<&handler::update_customer_key>},
        {"/update_order_status", Method::post},
        {"/update_series_nr", Method::post},
        {"/customer/update_payer", Method::post, bind<&handler::customer_update_payer>},
        {"/get_sequence_control", Method::post},
        {"/get_process_control_from_sequence", Method::post},
        {"/get_stk", Method::post},
        {"/insert_stk", Method::post},
        {"/insert_stk_history", Method::post},
        {"/get_prescriber", Method::post, bind<&handler::get_prescriber>},
        {"/insert_rm", Method::post},
        {"/update_rm", Method::post},
        {"/insert_customer", Method::post, bind<&handler::insert_customer>},
        {"/update_customer", Method::post, bind<&handler::update_customer>},
        {"/delete_material_list_position", Method::post},
        {"/update_material_list_position", Method::post},
        {"/book_material_position", Method::post},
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
