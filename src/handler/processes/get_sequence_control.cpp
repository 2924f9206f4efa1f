#include "handler/processes/get_sequence_control.hpp"

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::vector<SequenceControlObject>> get_sequence_control(const GetSequenceControlRequest& request) {
    sql::Where where;
    where.condition("(a.Ladenverkauf = 0 OR a.Ladenverkauf IS NULL)");
    if (request.sequence_control_number) where.number("a.AblaufSteuerNr", *request.sequence_control_number);
    // Siblings in the order of their numbers, so that the list is the same on every call.
    ASSIGN_OR_RETURN(auto rows,
                     sql::run(where.statement("SELECT a.AblaufSteuerNr, a.Beschreibung, a.ParentNummer, a.VOSteuerNr, "
                                              "a.ProzessSteuerNr, a.Ladenverkauf FROM AblaufSteuer a WHERE ",
                                              " ORDER BY a.ParentNummer ASC, a.AblaufSteuerNr ASC")));
    return sql::rows_to<SequenceControlObject>(rows);
}

}  // namespace tessaro::handler
