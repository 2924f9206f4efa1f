// The route table: every path the service answers, its method and its handler.
#include <algorithm>
#include <array>

#include "api/route.hpp"
#include "handler/aids/get_rehamittel.hpp"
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
#include "handler/people/get_user.hpp"
#include "handler/people/login.hpp"
#include "handler/processes/get_process.hpp"
#include "handler/processes/get_processes.hpp"
#include "handler/service/execute_query.hpp"
#include "handler/service/get_endpoints.hpp"
#include "handler/service/get_version.hpp"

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
        {"/get_article", Method::post},
        {"/get_rmauftrag", Method::post},
        {"/insert_fall", Method::post},
        {"/update_rmauftrag", Method::post},
        {"/insert_fallposition", Method::post},
        {"/return_rm", Method::post},
        {"/insert_wv", Method::post},
        {"/version", Method::get, bind<&handler::get_version>, Runs::on_io_thread},
        {"/customer/text", Method::post},
        {"/customer/key", Method::post},
        {"/customer/sales_key", Method::post},
        {"/customer/processes", Method::post},
        {"/customer/products", Method::post},
        {"/customer/rm", Method::post},
        {"/files/save_dir", Method::get, bind<&handler::files_save_directory>},
        {"/files/naming", Method::get, bind<&handler::file_naming>},
        {"/files/process", Method::post, bind<&handler::file_process>},
        {"/files/order", Method::post, bind<&handler::file_order>},
        {"/files/customer", Method::post, bind<&handler::file_customer>},
        {"/files/rm", Method::post, bind<&handler::file_rm>},
        {"/files/download", Method::post, bind<&handler::file_download>},
        {"/insert_rm_movement", Method::post},
        {"/customer/contact_person", Method::post},
        {"/execute_query", Method::post, bind<&handler::execute_query>},
        {"/files/upload", Method::post, bind<&handler::file_upload>},
        {"/endpoints", Method::get, bind<&handler::get_endpoints>, Runs::on_io_thread},
        {"/get_user", Method::post, bind<&handler::get_user>},
        {"/files/copy", Method::post, bind<&handler::file_copy>},
        {"/acme", Method::post},
        {"/update_certificate", Method::post},
        {"/update_process", Method::post},
        {"/update_process_text", Method::post},
        {"/get_processes", Method::post, bind<&handler::get_processes>},
        {"/files/read_directory", Method::post, bind<&handler::read_directory>},
        {"/files/read_files", Method::post, bind<&handler::read_files>},
        {"/files/delete_files", Method::post, bind<&handler::delete_files>},
        {"/insert_material_list_position", Method::post},
        {"/calculate_private_position", Method::post},
        {"/get_payer", Method::post},
        {"/insert_process", Method::post},
        {"/files/upload_at", Method::post, bind<&handler::file_upload_at>},
        {"/update_order_position", Method::post},
        {"/update_place_of_application", Method::post},
        {"/recalculate_statutory_extra_payment", Method::post},
        {"/update_customer_payment_exemption", Method::post},
        {"/update_customer_key", Method::post},
        {"/update_order_status", Method::post},
        {"/update_series_nr", Method::post},
        {"/customer/update_payer", Method::post},
        {"/get_sequence_control", Method::post},
        {"/get_process_control_from_sequence", Method::post},
        {"/get_stk", Method::post},
        {"/insert_stk", Method::post},
        {"/insert_stk_history", Method::post},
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
