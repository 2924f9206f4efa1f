#include "handler/aids/insert_fallposition.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {
namespace {

// An article position of the order.
struct OrderPosition {
    std::uint32_t position = 0;    // AUPosition, 0 when NULL
    std::optional<float> net;      // GPreisNetto
    std::uint32_t article_nr = 0;  // IntArtikelNr, 0 when NULL
};

[[nodiscard]] Result<std::vector<OrderPosition>> order_positions(std::uint32_t order_nr) {
    ASSIGN_OR_RETURN(auto rows,
                     sql::run({"SELECT AUPosition, GPreisNetto, IntArtikelNr FROM Auftragsposition WHERE "
                               "AuftragNr=" +
                               std::to_string(order_nr) + " AND IntArtikelNr IS NOT NULL ORDER BY AUPosition ASC"}));
    std::vector<OrderPosition> positions;
    positions.reserve(rows.size());
    for (const auto& row : rows) {
        if (row.size() != 3) return fail("Unerwartete Spaltenzahl der Auftragspositionen");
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
    if (positions.empty()) return nullptr;

    return sql::with_table_locks(
        {sql::LockedTable::fallversorgungs_position}, [&](sql::Session& session) -> Result<std::nullptr_t> {
            ASSIGN_OR_RETURN(auto rows,
                             session.execute({"SELECT MAX(f.FallVPosition) + 1 FROM FallVersorgungsPosition f "
                                              "WHERE f.FallVNr = " +
                                              std::to_string(request.fall_v_nr)}));
            ASSIGN_OR_RETURN(auto next, sql::single_number(rows));
            const std::uint64_t first = next.value_or(1);
            if (first + positions.size() - 1 > std::numeric_limits<std::uint32_t>::max())
                return fail("Keine freie Positionsnummer im Fall " + std::to_string(request.fall_v_nr));

            for (std::size_t i = 0; i < positions.size(); ++i) {
                const auto& position = positions[i];
                const std::uint32_t case_type = i == 0 ? request.fall_v_type_nr : 4;
                RETURN_IF_ERROR(session.execute(
                    {"INSERT INTO FallVersorgungsPosition (FallVNr, FallVPosition, BelegNr, BelegArt, BelegPos, "
                     "KundenNr, "
                     "RehaNr, KtNr, MitarbeiterNr, IntArtikelNr, Preis, FallVArtNr, grund_euro, datum, StornoBelegPos, "
                     "kttyp, PauschalArtNr, FilialeNr, BelegPosVorabKz) VALUES (" +
                         std::to_string(request.fall_v_nr) + ", " + std::to_string(first + i) + ", " +
                         std::to_string(request.receipt_number) + ", 'AUF', " + std::to_string(position.position) +
                         ", " + std::to_string(request.customer_number) + ", " + std::to_string(request.reha_nr) +
                         ", " + std::to_string(request.kt_nr) + ", " + std::to_string(request.employee_number) + ", " +
                         std::to_string(position.article_nr) + ", " +
                         (position.net ? sql::shortest(*position.net) : std::string("NULL")) + ", " +
                         std::to_string(case_type) + ", 1, ?, 0, " + std::to_string(request.kt_type) + ", NULL, " +
                         std::to_string(request.branch_number) + ", 0)",
                     {request.date}}));
            }
            return nullptr;
        });
}

}  // namespace tessaro::handler
