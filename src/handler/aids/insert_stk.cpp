#include "handler/aids/insert_stk.hpp"

#include <string>

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<bool> insert_stk(const InsertStkRequest& request) {
    sql::Columns values(sql::Absent::null_written);
    values.number("RehaNr", request.reha_nr).number("STKArtNr", request.stk_type_nr);
    values.number("STKDurchfuehren", request.stk_execute).number("STKTage", request.stk_days);
    values.text("Vorschlag", request.proposal_at);
    RETURN_IF_ERROR(sql::run(std::move(values).insert("RehaSTK")));
    return true;
}

}  // namespace tessaro::handler
