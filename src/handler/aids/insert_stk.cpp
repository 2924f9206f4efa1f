#include "handler/aids/insert_stk.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

namespace {

std::string number_or_null(const std::optional<std::uint32_t>& value) {
    return value ? std::to_string(*value) : std::string("NULL");
}

}  // namespace

Result<bool> insert_stk(const InsertStkRequest& request) {
    sql::Statement insert{"INSERT INTO RehaSTK (RehaNr, STKArtNr, STKDurchfuehren, STKTage, Vorschlag) VALUES (" +
                          std::to_string(request.reha_nr) + ", " + std::to_string(request.stk_type_nr) + ", " +
                          number_or_null(request.stk_execute) + ", " + number_or_null(request.stk_days) + ", "};
    if (request.proposal_at) {
        insert.text += "?)";
        insert.params.emplace_back(*request.proposal_at);
    } else {
        insert.text += "NULL)";
    }
    RETURN_IF_ERROR(sql::run(insert));
    return true;
}

}  // namespace tessaro::handler
