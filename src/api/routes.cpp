// The route table: every path the service answers, its method and its handler.
#include <algorithm>
#include <array>

#include "api/route.hpp"
#include "handler/service/execute_query.hpp"
#include "handler/service/get_endpoints.hpp"
#include "handler/processes/get_process.hpp"
#include "handler/processes/get_processes.hpp"
#include "handler/aids/get_rehamittel.hpp"
#include "handler/aids/get_rmauftrag.hpp"
#include "handler/aids/update_rmauftrag.hpp"
#include "handler/aids/get_stk.hpp"
#include "handler/aids/insert_stk.hpp"
#include "handler/aids/insert_stk_history.hpp"
#include "handler/aids/get_article.hpp"
#include "handler/processes/update_order_position.hpp"
#include "handler/processes/update_place_of_application.hpp"
#include "handler/processes/calculate_private_position.hpp"
#include "handler/processes/recalculate_statutory_extra_payment.hpp"
#include "handler/processes/insert_process.hpp"
#include "handler/processes/update_process.hpp"
#include "handler/processes/update_process_text.hpp"
#include "handler/processes/insert_wv.hpp"
#include "handler/people/get_user.hpp"
#include "handler/service/get_version.hpp"
#include "handler/people/login.hpp"

namespace tessaro::api {

std::span<const Route> routes() {
    static constexpr auto table = std::to_array<Route>({
        {"/customer_ik_number", Method::post},
        {"/login", Method::post, bind<&handler::login>},
        {"/get_rehamittel", Method::post, bind<&handler::get_rehamittel>},
        {"/update_rehamittel", Method::post},
        {"/update_rehamittel_status", Method::post},
        {"/get_customer", Method::post},
        {"/get_process", Method::post, bind<&handler::get_process>},
        {"/get_article", Method::post, bind<&handler::get_article>},
        {"/get_rmauftrag", Method::post, bind<&handler::get_rmauftrag>},
        {"/insert_fall", Method::post},
        {"/update_rmauftrag", Method::post, bind<&handler::update_rmauftrag>},
        {"/insert_fallposition", Method::post},
        {"/return_rm", Method::post},
        {"/insert_wv", Method::post, bind<&handler::insert_wv>},
        {"/version", Method::get, bind<&handler::get_version>, Runs::on_io_thread},
        {"/customer/text", Method::post},
        {"/customer/key", Method::post},
        {"/customer/sales_key", Method::post},
        {"/customer/processes", Method::post},
        {"/customer/products", Method::post},
        {"/customer/rm", Method::post},
        {"/files/save_dir", Method::get},
        {"/files/naming", Method::get},
        {"/files/process", Method::post},
        {"/files/order", Method::post},
        {"/files/customer", Method::post},
        {"/files/rm", Method::post},
        {"/files/download", Method::post},
        {"/insert_rm_movement", Method::post},
        {"/customer/contact_person", Method::post},
        {"/execute_query", Method::post, bind<&handler::execute_query>},
        {"/files/upload", Method::post},
        {"/endpoints", Method::get, bind<&handler::get_endpoints>, Runs::on_io_thread},
        {"/get_user", Method::post, bind<&handler::get_user>},
        {"/files/copy", Method::post},
        {"/acme", Method::post},
        {"/update_certificate", Method::post},
        {"/update_process", Method::post, bind<&handler::update_process>},
        {"/update_process_text", Method::post, bind<&handler::update_process_text>},
        {"/get_processes", Method::post, bind<&handler::get_processes>},
        {"/files/read_directory", Method::post},
        {"/files/read_files", Method::post},
        {"/files/delete_files", Method::post},
        {"/insert_material_list_position", Method::post},
        {"/calculate_private_position", Method::post, bind<&handler::calculate_private_position>},
        {"/get_payer", Method::post},
        {"/insert_process", Method::post, bind<&handler::insert_process>},
        {"/files/upload_at", Method::post},
        {"/update_order_position", Method::post, bind<&handler::update_order_position>},
        {"/update_place_of_application", Method::post, bind<&handler::update_place_of_application>},
        {"/recalculate_statutory_extra_payment", Method::post, bind<&handler::recalculate_statutory_extra_payment>},
        {"/update_customer_payment_exemption", Method::post},
        {"/update_customer_key", Method::post},
        {"/update_order_status", Method::post},
        {"/update_series_nr", Method::post},
        {"/customer/update_payer", Method::post},
        {"/get_sequence_control", Method::post},
        {"/get_process_control_from_sequence", Method::post},
        {"/get_stk", Method::post, bind<&handler::get_stk>},
        {"/insert_stk", Method::post, bind<&handler::insert_stk>},
        {"/insert_stk_history", Method::post, bind<&handler::insert_stk_history>},
        {"/get_prescriber", Method::post},
        {"/insert_rm", Method::post},
        {"/update_rm", Method::post},
        {"/insert_customer", Method::post},
        {"/update_customer", Method::post},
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
