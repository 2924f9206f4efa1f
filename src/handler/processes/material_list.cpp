#include "handler/processes/material_list.hpp"

#include <cmath>

#include "sql/sql.hpp"

namespace tessaro::handler::material_list {

std::string order_lock(std::uint32_t order_nr) { return "AuftragPosWW/order/" + std::to_string(order_nr); }

std::string entry_lock(std::uint32_t id) { return "AuftragPosWW/entry/" + std::to_string(id); }

std::string stock_lock(std::uint32_t branch_nr, std::uint32_t int_article_nr) {
    return "ArtikelFiliale/" + std::to_string(branch_nr) + "/" + std::to_string(int_article_nr);
}

Result<std::string> price_text(float price) {
    if (!std::isfinite(price)) return bad_request("Ungültiger Einkaufspreis");
    return sql::shortest(price);
}

}  // namespace tessaro::handler::material_list
