#include "handler/people/customer_sub_records.hpp"

namespace tessaro::handler {
namespace {

constexpr std::string_view key_statement =
    "SELECT k.KundenSchlNr, k.Bez FROM KundenSchluessel k Inner Join\n"
    "     ZKdKundenSchluessel On k.KundenSchlNr =\n"
    "             ZKdKundenSchluessel.KundenSchlNr WHERE ZKdKundenSchluessel.KundenNr = {customer_nr}";

}  // namespace

Result<std::vector<CustomerKeyResponse>> customer_key(std::string_view body) {
    return rows_for_customer<CustomerKeyResponse>(body, key_statement);
}

}  // namespace tessaro::handler
