#include "handler/people/customer_sub_records.hpp"

namespace tessaro::handler {
namespace {

constexpr std::string_view sales_key_statement =
    "Select\n"
    "     [ZKdVertriebsAktionen].[Datum],\n"
    "     [VertriebsAktionen].[VertriebsAktionNr],\n"
    "     [VertriebsAktionen].[Bez],\n"
    "     [ZKdVertriebsAktionen].[MitarbeiterNr],\n"
    "     [Mitarbeiter].NAME\n"
    "From\n"
    "     [ZKdVertriebsAktionen] Inner Join\n"
    "     [VertriebsAktionen] On  [VertriebsAktionen].[VertriebsAktionNr] =\n"
    "             [ZKdVertriebsAktionen].[VertriebsAktionNr] Inner Join\n"
    "     [Mitarbeiter] On  [Mitarbeiter].[MitarbeiterNr] =\n"
    "             [ZKdVertriebsAktionen].[MitarbeiterNr]\n"
    "Where\n"
    "     [ZKdVertriebsAktionen].[KundenNr] = {customer_nr}";

}  // namespace

Result<std::vector<CustomerSalesKeyResponse>> customer_sales_key(std::string_view body) {
    return rows_for_customer<CustomerSalesKeyResponse>(body, sales_key_statement);
}

}  // namespace tessaro::handler
