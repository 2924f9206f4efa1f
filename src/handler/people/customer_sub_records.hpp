// The records that hang off one customer, read by the customer number as plain-text body:
// one family of routes, each one fixed SELECT whose columns fill its record in order.
// Every member is the column's text, or null for NULL.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "handler/people/customer_number.hpp"
#include "json/record.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

struct CustomerKeyResponse {
    std::optional<std::string> number;
    std::optional<std::string> description;
};
TESSARO_RECORD(CustomerKeyResponse, (number, description))

struct CustomerSalesKeyResponse {
    std::optional<std::string> date;
    std::optional<std::string> action_number;
    std::optional<std::string> description;
    std::optional<std::string> employee_number;
    std::optional<std::string> employee_name;
};
TESSARO_RECORD(CustomerSalesKeyResponse, (date, action_number, description, employee_number, employee_name))

struct CustomerProcessesResponse {
    std::optional<std::string> date;
    std::optional<std::string> process_nr;
    std::optional<std::string> problem;
    std::optional<std::string> agreement;
    std::optional<std::string> process_type;
    std::optional<std::string> process_type_desc;
    std::optional<std::string> supply_type_nr;
    std::optional<std::string> supply_type_desc;
    std::optional<std::string> process_control_number;
    std::optional<std::string> process_control_desc;
    std::optional<std::string> additional_text;
};
TESSARO_RECORD(CustomerProcessesResponse,
               (date, process_nr, problem, agreement, process_type, process_type_desc, supply_type_nr, supply_type_desc,
                process_control_number, process_control_desc, additional_text))

struct CustomerProductsResponse {
    std::optional<std::string> customer_nr;
    std::optional<std::string> process_nr;
    std::optional<std::string> order_nr;
    std::optional<std::string> product_group_nr;
    std::optional<std::string> product_nr;
    std::optional<std::string> short_desc;
    std::optional<std::string> desc1;
    std::optional<std::string> desc2;
    std::optional<std::string> desc3;
    std::optional<std::string> property1;
    std::optional<std::string> property2;
    std::optional<std::string> property3;
    std::optional<std::string> ean;
    std::optional<std::string> pzn;
    std::optional<std::string> lf_article_nr;
    std::optional<std::string> short_name;
    std::optional<std::string> date;
    std::optional<std::string> himi_nr;
};
TESSARO_RECORD(CustomerProductsResponse,
               (customer_nr, process_nr, order_nr, product_group_nr, product_nr, short_desc, desc1, desc2, desc3,
                property1, property2, property3, ean, pzn, lf_article_nr, short_name, date, himi_nr))

struct CustomerRmResponse {
    std::optional<std::string> reha_nr;
    std::optional<std::string> product_group_nr;
    std::optional<std::string> short_desc;
    std::optional<std::string> product_group_name;
    std::optional<std::string> desc1;
    std::optional<std::string> desc2;
    std::optional<std::string> own;
    std::optional<std::string> model;
    std::optional<std::string> fahrgnr;
    std::optional<std::string> serial_nr;
    std::optional<std::string> register_nr;
    std::optional<std::string> inventory_nr;
    std::optional<std::string> reha_status_desc;
};
TESSARO_RECORD(CustomerRmResponse, (reha_nr, product_group_nr, short_desc, product_group_name, desc1, desc2, own, model,
                                    fahrgnr, serial_nr, register_nr, inventory_nr, reha_status_desc))

struct CustomerContactPersonResponse {
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> email;
    std::optional<std::string> plz;
    std::optional<std::string> place;
    std::optional<std::string> street;
    std::optional<std::string> phone1;
    std::optional<std::string> phone2;
    std::optional<std::string> alternate_receiver;
    std::optional<std::string> delivery_address;
    std::optional<std::string> description;
};
TESSARO_RECORD(CustomerContactPersonResponse, (name1, name2, email, plz, place, street, phone1, phone2,
                                               alternate_receiver, delivery_address, description))

// The statement, with {customer_nr} where the parsed number goes, for one customer.
[[nodiscard]] sql::Statement for_customer(std::string_view statement, std::uint32_t customer_nr);

// The customer number from the body, the route's statement for it, every row as the record.
template <class R>
[[nodiscard]] Result<std::vector<R>> rows_for_customer(std::string_view body, std::string_view statement) {
    ASSIGN_OR_RETURN(const std::uint32_t customer_nr, customer_number_of(body));
    ASSIGN_OR_RETURN(auto rows, sql::run(for_customer(statement, customer_nr)));
    return sql::rows_to<R>(rows);
}

// The routes, each in its own file named after it. Each body is the customer number (see
// customer_number_of: 400 "Ungültige Kundennummer ...").

// POST /customer/text: the customer's free text ("" when NULL); 400 "Kunde nicht gefunden".
[[nodiscard]] Result<std::string> customer_text(std::string_view body);
// POST /customer/key: the customer's keys.
[[nodiscard]] Result<std::vector<CustomerKeyResponse>> customer_key(std::string_view body);
// POST /customer/sales_key: the sales actions the customer took part in, with the employee.
[[nodiscard]] Result<std::vector<CustomerSalesKeyResponse>> customer_sales_key(std::string_view body);
// POST /customer/processes: the customer's processes, newest first.
[[nodiscard]] Result<std::vector<CustomerProcessesResponse>> customer_processes(std::string_view body);
// POST /customer/products: the articles delivered to the customer.
[[nodiscard]] Result<std::vector<CustomerProductsResponse>> customer_products(std::string_view body);
// POST /customer/rm: the aids the customer holds (status 1) or that are reserved for exchange (6).
[[nodiscard]] Result<std::vector<CustomerRmResponse>> customer_rm(std::string_view body);
// POST /customer/contact_person: the customer's contact persons with their position.
[[nodiscard]] Result<std::vector<CustomerContactPersonResponse>> customer_contact_person(std::string_view body);

}  // namespace tessaro::handler
