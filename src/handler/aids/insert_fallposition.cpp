/*
 * Copies the article positions of an order into a supply case. The order is read first, without
 * the lock; then, under the lock of the case position table, the next free number is determined
 * and one row is inserted per order position. Reading the highest number and inserting must stay
 * inside the same lock, or two calls could take the same numbers. The shared values of each new
 * row come from the request, while position, price and article come from the order.
 */
#include "handler/aids/insert_fallposition.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {
namespace {

// An article position of the order.
struct OrderPosition {
    std::uint32_t position = 0;    // AUPosition, 0 when NULL
    // Stays empty for NULL, so a missing price is told apart from a price of 0.
    std::optional<float> net;      // GPreisNetto
    std::uint32_t article_nr = 0;  // IntArtikelNr, 0 when NULL
};

// Returns the positions sorted by AUPosition. The order matters to the caller, which numbers them
// in this sequence and treats the first one differently.
[[nodiscard]] Result<std::vector<OrderPosition>> order_positions(std::uint32_t order_nr) {
    ASSIGN_OR_RETURN(
        auto rows, sql::run(sql::Where("=")
                                .number("AuftragNr", order_nr)
                                .condition("IntArtikelNr IS NOT NULL")
                                .statement("SELECT AUPosition, GPreisNetto, IntArtikelNr FROM Auftragsposition WHERE ",
                                           " ORDER BY AUPosition ASC")));
    std::vector<OrderPosition> positions;
    positions.reserve(rows.size());
    for (const auto& row : rows) {
        // Guards the access to row[0] to row[2] below.
        if (row.size() != 3) return fail("Unerwartete Spaltenzahl der Auftragspositionen");
        // A value that cannot be read ends the whole call with an error, whereas NULL gives an
        // empty optional and becomes 0 below.
        ASSIGN_OR_RETURN(auto position, sql::to_number(row[0]));
        ASSIGN_OR_RETURN(auto net, sql::to_fraction(row[1]));
        ASSIGN_OR_RETURN(auto article_nr, sql::to_number(row[2]));
        positions.push_back({position.value_or(0), net, article_nr.value_or(0)});
    }
    return positions;
}

}  // namespace

Result<std::nullptr_t> insert_fallposition(const InsertFallpositionRequest& request) {
    ASSIGN_OR_RETURN(const auto positions, order_positions(request.receipt_number));
    // Leaves before the lock is taken; past this point there is at least one position, which the
    // subtraction in the range check relies on.
    if (positions.empty()) return nullptr;

    return sql::with_table_locks(
        {sql::LockedTable::fallversorgungs_position}, [&](sql::Session& session) -> Result<std::nullptr_t> {
            ASSIGN_OR_RETURN(auto rows, session.execute(sql::Where()
                                                            .number("f.FallVNr", request.fall_v_nr)
                                                            .statement("SELECT MAX(f.FallVPosition) + 1 FROM "
                                                                       "FallVersorgungsPosition f WHERE ")));
            // MAX gives one row even for a case without positions, but its value is then NULL, so
            // next is empty and numbering starts at 1.
            ASSIGN_OR_RETURN(auto next, sql::single_number(rows));
            // Held in 64 bits so that the sum in the next check cannot wrap around.
            const std::uint64_t first = next.value_or(1);
            // Checks the last number to be given before anything is inserted. With first
            // 4294967295, one position still fits and two are refused.
            if (first + positions.size() - 1 > std::numeric_limits<std::uint32_t>::max())
                return fail("Keine freie Positionsnummer im Fall " + std::to_string(request.fall_v_nr));

            for (std::size_t i = 0; i < positions.size(); ++i) {
                const auto& position = positions[i];
                sql::Columns row;
                // If the case's highest position is 3, first is 4, and two order positions become
                // 4 and 5.
                row.number("FallVNr", request.fall_v_nr).count("FallVPosition", first + i);
                row.number("BelegNr", request.receipt_number).quoted("BelegArt", sql::codes::order_document);
                row.number("BelegPos", position.position).number("KundenNr", request.customer_number);
                row.number("RehaNr", request.reha_nr).number("KtNr", request.kt_nr);
                row.number("MitarbeiterNr", request.employee_number).number("IntArtikelNr", position.article_nr);
                // An empty price is written as the SQL word NULL; a price of 0 is a value and is
                // written as such.
                row.written("Preis", position.net ? sql::shortest(*position.net) : std::string("NULL"));
                // The first position is of the case's kind, every further one a rental.
                row.number("FallVArtNr", i == 0 ? request.fall_v_type_nr : sql::codes::fall_v_art::rental);
                row.written("grund_euro", "1").bound("datum", request.date).written("StornoBelegPos", "0");
                row.number("kttyp", request.kt_type).written("PauschalArtNr", "NULL");
                row.number("FilialeNr", request.branch_number).written("BelegPosVorabKz", "0");
                // An error here ends the loop at once, so no further position is inserted.
                RETURN_IF_ERROR(session.execute(std::move(row).insert("FallVersorgungsPosition")));
            }
            return nullptr;
        });
}

}  // namespace tessaro::handler
