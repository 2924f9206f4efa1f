/*
 * Resolves a sequence-control entry to a VOSteuerNr in up to two steps. The entry's own number
 * answers at once; otherwise its ProzessSteuerNr and the payer group lead to a position that
 * supplies the number. A missing entry, or one with neither number, is an error, while a payer
 * group without a position is a valid empty answer.
 */
#include "handler/processes/get_process_control_from_sequence.hpp"

#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

namespace {

// Both columns may be NULL, and which of them is set decides the path taken.
struct SequenceEntry {
    std::optional<std::uint32_t> process_control_number;
    std::optional<std::uint32_t> process_control;
};
TESSARO_RECORD(SequenceEntry, (process_control_number, process_control))

}  // namespace

Result<std::optional<std::uint32_t>> get_process_control_from_sequence(
    const ProcessControlFromSequenceRequest& request) {
    ASSIGN_OR_RETURN(auto entries, sql::run(sql::Where()
                                                .number("a.Ladenverkauf", 0)
                                                .number("a.AblaufSteuerNr", request.sequence_control_number)
                                                .statement("SELECT a.VOSteuerNr, a.ProzessSteuerNr "
                                                           "FROM AblaufSteuer a WHERE ")));
    if (entries.empty()) return internal("Ablaufsteuerung nicht gefunden");
    ASSIGN_OR_RETURN(const auto entry, sql::row_to<SequenceEntry>(entries.front()));
    // The entry's own number wins: with VOSteuerNr 12 and ProzessSteuerNr 5 the answer is 12, and
    // the payer group plays no part.
    if (entry.process_control_number) return entry.process_control_number;
    if (!entry.process_control) return internal("Weder VOSteuerNr noch ProzessSteuerNr vorhanden");

    ASSIGN_OR_RETURN(
        auto positions,
        sql::run(sql::Where()
                     .number("pspk.ProzessSteuerNr", *entry.process_control)
                     .number("pspk.KTGruppeNr", request.kt_nr)
                     .statement("SELECT psp.VOSteuerNr FROM ProzessSteuerPos_KTG pspk INNER JOIN ProzessSteuer ps ON "
                                "pspk.ProzessSteuerNr = ps.ProzessSteuerNr INNER JOIN ProzessSteuerPos psp ON "
                                "ps.ProzessSteuerNr = psp.ProzessSteuerNr AND psp.ProzessSteuerPosition = "
                                "pspk.ProzessSteuerPosition WHERE ")));
    if (positions.empty()) return std::optional<std::uint32_t>{};
    return sql::to_number(positions.front().front());
}

}  // namespace tessaro::handler
