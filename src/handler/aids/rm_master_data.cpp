#include "handler/aids/rm_master_data.hpp"

#include <utility>

namespace tessaro::handler {

Result<void> check_product_group(const std::optional<std::string>& product_group_number) {
    // Absent, the parameter is NULL and the comparison matches no row.
    ASSIGN_OR_RETURN(auto groups, sql::run({"SELECT WarengruppeNr FROM Warengruppe WHERE WarengruppeNr = ?",
                                            {sql::optional_param(product_group_number)}}));
    if (groups.empty()) return fail("Warengruppe nicht gefunden");
    return {};
}

}  // namespace tessaro::handler
