#include "handler/processes/get_sequence_control.hpp"

#include <string>

#include "sql/sql.hpp"

namespace tessaro::handler {

Result<std::vector<SequenceControlObject>> get_sequence_control(const GetSequenceControlRequest& request) {
    std::string text =
        "SELECT a.AblaufSteuerNr, a.Beschreibung, a.ParentNummer, a.VOSteuerNr, a.ProzessSteuerNr, a.Ladenverkauf "
        "FROM AblaufSteuer a WHERE (a.Ladenverkauf = 0 OR a.Ladenverkauf IS NULL)";
    if (request.sequence_control_number)
        text += " AND a.AblaufSteuerNr = " + std::to_string(*request.sequence_control_number);
    // Siblings in the order of their numbers, so that the list is the same on every call.
    text += " ORDER BY a.ParentNummer ASC, a.AblaufSteuerNr ASC";
    ASSIGN_OR_RETURN(auto rows, sql::run({text}));
    return sql::rows_to<SequenceControlObject>(rows);
}

}  // namespace tessaro::handler
