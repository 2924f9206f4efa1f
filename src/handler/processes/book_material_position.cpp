/*
 * Moves the delivered quantity of a material list entry between free and order stock, in either
 * direction. book_material_position takes the table locks and hands the session to book, which
 * reads the entry, the article, the booking branch (through booking_branch) and the stock row,
 * each check depending on what was read before. Only then does it write the new levels, the
 * movement and the entry's mark. The mark decides which direction the next request may take.
 */
#include "handler/processes/book_material_position.hpp"

#include <string>
#include <utility>

#include "handler/processes/material_list.hpp"
#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The entry as a booking sees it; NULL columns count as 0 (not booked).
struct Entry {
    // The members stand in the order of the SELECT in book, since the record names no columns;
    // change both together. The quantity comes from MengeGeliefert.
    std::uint32_t quantity;
    std::uint32_t int_article_nr;
    std::uint32_t branch_nr;
    std::uint32_t order_nr;
    std::uint32_t order_position;
    bool booked;
};
TESSARO_RECORD(Entry, (quantity, int_article_nr, branch_nr, order_nr, order_position, booked))

struct BranchRow {
    // Optional, so that a NULL column can be told from a stored code; booking_branch treats NULL
    // as no stock correction and refuses the booking.
    std::optional<std::uint32_t> stock_correction;
    std::optional<std::uint32_t> stock_branch_nr;
};
TESSARO_RECORD(BranchRow, (stock_correction, stock_branch_nr))

struct StockRow {
    // Single precision, and also the precision in which the new levels are calculated and written
    // back.
    float free;
    float reserved;
};
TESSARO_RECORD(StockRow, (free, reserved))

// The branch whose stock row the entry books on: its own, or with stock correction "stock branch"
// the branch that keeps its stock.
Result<std::uint32_t> booking_branch(sql::Session& session, std::uint32_t branch_nr) {
    namespace lagerkorrektur = sql::codes::lagerkorrektur;
    ASSIGN_OR_RETURN(auto rows, session.execute(sql::Where("=")
                                                    .number("FilialeNr", branch_nr)
                                                    .statement("SELECT Lagerkorrektur, Lager_FilialeNr FROM Filiale "
                                                               "WHERE ")));
    if (rows.empty()) return internal("Die Filiale wurde nicht gefunden");
    ASSIGN_OR_RETURN(const auto branch, sql::row_to<BranchRow>(rows.front()));
    const std::uint32_t correction = branch.stock_correction.value_or(lagerkorrektur::none);
    if (correction == lagerkorrektur::none || correction == lagerkorrektur::blocked)
        return internal("Die Filiale ist nicht zur Lagerbuchung freigegeben");
    // Example: an entry of branch 3 books on branch 3 unless its correction is stock_branch; with
    // Lager_FilialeNr 7 it then books on 7. The stock branch's own Lagerkorrektur is not looked
    // at.
    if (correction != lagerkorrektur::stock_branch) return branch_nr;
    if (!branch.stock_branch_nr) return internal("Für die Filiale ist keine Lagerfiliale hinterlegt");
    return *branch.stock_branch_nr;
}

// Under the locks of the entries and the stock rows: the entry, the article and the branch are
// checked, the stock levels read, and the new levels, the movement and the entry's mark written.
Result<bool> book(sql::Session& session, const BookMaterialPositionRequest& request) {
    // Used for the first SELECT and again for the mark at the end, so both address the same entry.
    const sql::Where of_entry = material_list::of_entry(request.pos_id);
    ASSIGN_OR_RETURN(auto entries,
                     session.execute(of_entry.statement("SELECT MengeGeliefert, IntArtikelNr, FilialeNr, AuftragNr, "
                                                        "AUPosition, Auftragsbestand_flg FROM AuftragPosWW WHERE ")));
    if (entries.empty()) return internal("Die Auftragsposition nicht gefunden");
    ASSIGN_OR_RETURN(const auto entry, sql::row_to<Entry>(entries.front()));
    // A request has to change the mark: booking needs an unbooked entry, taking back a booked one.
    // Without this check a repeated request would move the same quantity twice.
    if (entry.booked == request.book) return internal(std::string(material_list::already_booked));

    ASSIGN_OR_RETURN(auto articles, session.execute(sql::Where("=")
                                                        .number("IntArtikelNr", entry.int_article_nr)
                                                        .statement("SELECT Lagerkorrektur FROM Artikel WHERE ")));
    if (articles.empty()) return internal("Der Artikel nicht gefunden");
    ASSIGN_OR_RETURN(const auto released, sql::to_flag(articles.front().front()));
    // A NULL release flag counts as not released.
    if (!released.value_or(false)) return internal("Der Artikel ist nicht zur Lagerbuchung freigegeben");

    ASSIGN_OR_RETURN(const std::uint32_t branch_nr, booking_branch(session, entry.branch_nr));
    // Uses the booking branch, which can differ from entry.branch_nr. The levels are read from and
    // written to the row this condition selects.
    const auto of_stock = [&] {
        return sql::Where("=").number("FilialeNr", branch_nr).number("IntArtikelNr", entry.int_article_nr);
    };

    ASSIGN_OR_RETURN(
        auto stocks,
        session.execute(of_stock().statement("SELECT Lagerbestand, AuftragsBestand FROM ArtikelFiliale WHERE ")));
    if (stocks.empty()) return internal("Der Artikel wurde in der Filiale nicht gefunden");
    ASSIGN_OR_RETURN(const auto stock, sql::row_to<StockRow>(stocks.front()));

    // Whole numbers up to 16777216 convert to float exactly.
    const auto quantity = static_cast<float>(entry.quantity);
    float free = stock.free;
    float reserved = stock.reserved;
    // With 10 free, 2 reserved and a quantity of 4, booking gives 6 and 6, and taking it back
    // gives 10 and 2 again. A quantity equal to the available level is accepted and leaves 0.
    if (request.book) {
        if (quantity > free) return internal("Der Lagerbestand des Artikels ist zu gering");
        free -= quantity;
        reserved += quantity;
    } else {
        if (quantity > reserved) return internal("Der Auftragsbestand des Artikels ist zu gering");
        free += quantity;
        reserved -= quantity;
    }

    sql::Columns levels(sql::Absent::left_out, "=");
    // The levels are written as finished values, not as a difference in SQL. That holds only
    // because the stock row stays locked from the SELECT to this UPDATE.
    levels.written("Lagerbestand", sql::shortest(free)).written("Auftragsbestand", sql::shortest(reserved));
    RETURN_IF_ERROR(session.execute(std::move(levels).update("ArtikelFiliale", of_stock())));

    sql::Columns movement;
    movement.number("IntArtikelNr", entry.int_article_nr).number("FilialeNr", branch_nr);
    // LagerbestandAlt takes stock.free as it was read; this is why the calculation works on the
    // copies free and reserved.
    movement.quoted("Datum", sql::now_text()).written("LagerbestandAlt", sql::shortest(stock.free));
    // The quantity is written without a sign and the codes are the same in both directions. The
    // direction shows in the old and new level: 10 to 6 is a booking, 6 to 10 a take-back.
    movement.quoted("BewegungKZ", "A").written("Bewegung", sql::shortest(quantity));
    movement.written("LagerbestandNeu", sql::shortest(free)).quoted("Bemerkung1", "Auftrag (Materialliste)");
    movement.quoted("VorgangKennung", "X").number("MitarbeiterNr", request.employee_nr);
    movement.quoted("BewegungAktion", "AW").number("BewegungBelegNr", entry.order_nr);
    movement.number("BewegungBelegPosition", entry.order_position).written("grund_euro", "1");
    RETURN_IF_ERROR(session.execute(std::move(movement).insert("ArtikelBewegung")));

    sql::Columns mark(sql::Absent::left_out, "=");
    // delete_material_list_position reads this flag too and refuses to remove an entry while it is
    // set.
    mark.flag("Auftragsbestand_flg", request.book);
    RETURN_IF_ERROR(session.execute(std::move(mark).update("AuftragPosWW", of_entry)));
    return true;
}

}  // namespace

// The two tables are locked in one call before anything is read, so the checks in book still hold
// when it writes.
Result<bool> book_material_position(const BookMaterialPositionRequest& request) {
    return sql::with_table_locks({material_list::entries_table, material_list::stock_table},
                                 [&](sql::Session& session) { return book(session, request); });
}

}  // namespace tessaro::handler
