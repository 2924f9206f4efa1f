#include "handler/processes/material_list.hpp"

#include <cmath>

#include "sql/sql.hpp"

namespace tessaro::handler::material_list {

Result<std::string> price_text(float price) {
    if (!std::isfinite(price)) return bad_request("Ungültiger Einkaufspreis");
    return sql::shortest(price);
}

}  // namespace tessaro::handler::material_list
