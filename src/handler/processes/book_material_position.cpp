#include "handler/processes/book_material_position.hpp"

#include <string>

#include "handler/processes/material_list.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// The entry as a booking sees it; NULL columns count as 0 (not booked).
struct Entry {
    std::uint32_t quantity;
    std::uint32_t int_article_nr;
    std::uint32_t branch_nr;
    std::uint32_t order_nr;
    std::uint32_t order_position;
    bool booked;
};
TESSARO_RECORD(Entry, (quantity, int_article_nr, branch_nr, order_nr, order_position, booked))

struct BranchRow {
    std::optional<std::uint32_t> stock_correction;
    std::optional<std::uint32_t> stock_branch_nr;
};
TESSARO_RECORD(BranchRow, (stock_correction, stock_branch_nr))

struct StockRow {
    float free;
    float reserved;
};
TESSARO_RECORD(StockRow, (free, reserved))

// The branch whose stock row the entry books on: its own, or with stock correction 3 the branch
// that keeps its stock.
Result<std::uint32_t> booking_branch(sql::Session& session, std::uint32_t branch_nr) {
    ASSIGN_OR_RETURN(auto rows,
                     session.execute({"SELECT Lagerkorrektur, Lager_FilialeNr FROM Filiale WHERE FilialeNr=" +
                                      std::to_string(branch_nr)}));
    if (rows.empty()) return internal("Die Filiale wurde nicht gefunden");
    ASSIGN_OR_RETURN(const auto branch, sql::row_to<BranchRow>(rows.front()));
    const std::uint32_t correction = branch.stock_correction.value_or(0);
    if (correction == 0 || correction == 2) return internal("Die Filiale ist nicht zur Lagerbuchung freigegeben");
    if (correction != 3) return branch_nr;
    if (!branch.stock_branch_nr) return internal("Für die Filiale ist keine Lagerfiliale hinterlegt");
    return *branch.stock_branch_nr;
}

// Under the locks of the entries and the stock rows: the entry, the article and the branch are
// checked, the stock levels read, and the new levels, the movement and the entry's mark written.
Result<bool> book(sql::Session& session, const BookMaterialPositionRequest& request) {
    const std::string pos_id = std::to_string(request.pos_id);
    ASSIGN_OR_RETURN(auto entries,
                     session.execute({"SELECT MengeGeliefert, IntArtikelNr, FilialeNr, AuftragNr, AUPosition, "
                                      "Auftragsbestand_flg FROM AuftragPosWW WHERE Id=" +
                                      pos_id}));
    if (entries.empty()) return internal("Die Auftragsposition nicht gefunden");
    ASSIGN_OR_RETURN(const auto entry, sql::row_to<Entry>(entries.front()));
    if (entry.booked == request.book) return internal(std::string(material_list::already_booked));

    const std::string article = std::to_string(entry.int_article_nr);
    ASSIGN_OR_RETURN(auto articles,
                     session.execute({"SELECT Lagerkorrektur FROM Artikel WHERE IntArtikelNr=" + article}));
    if (articles.empty()) return internal("Der Artikel nicht gefunden");
    ASSIGN_OR_RETURN(const auto released, sql::to_flag(articles.front().front()));
    if (!released.value_or(false)) return internal("Der Artikel ist nicht zur Lagerbuchung freigegeben");

    ASSIGN_OR_RETURN(const std::uint32_t branch_nr, booking_branch(session, entry.branch_nr));
    const std::string branch = std::to_string(branch_nr);

    ASSIGN_OR_RETURN(auto stocks, session.execute({"SELECT Lagerbestand, AuftragsBestand FROM ArtikelFiliale "
                                                   "WHERE FilialeNr=" +
                                                   branch + " AND IntArtikelNr=" + article}));
    if (stocks.empty()) return internal("Der Artikel wurde in der Filiale nicht gefunden");
    ASSIGN_OR_RETURN(const auto stock, sql::row_to<StockRow>(stocks.front()));

    const auto quantity = static_cast<float>(entry.quantity);
    float free = stock.free;
    float reserved = stock.reserved;
    if (request.book) {
        if (quantity > free) return internal("Der Lagerbestand des Artikels ist zu gering");
        free -= quantity;
        reserved += quantity;
    } else {
        if (quantity > reserved) return internal("Der Auftragsbestand des Artikels ist zu gering");
        free += quantity;
        reserved -= quantity;
    }

    RETURN_IF_ERROR(session.execute({"UPDATE ArtikelFiliale SET Lagerbestand=" + sql::shortest(free) +
                                     ", Auftragsbestand=" + sql::shortest(reserved) + " WHERE FilialeNr=" + branch +
                                     " AND IntArtikelNr=" + article}));
    RETURN_IF_ERROR(session.execute(
        {"INSERT INTO ArtikelBewegung (IntArtikelNr, FilialeNr, Datum, LagerbestandAlt, BewegungKZ, Bewegung, "
         "LagerbestandNeu, Bemerkung1, VorgangKennung, MitarbeiterNr, BewegungAktion, BewegungBelegNr, "
         "BewegungBelegPosition, grund_euro) VALUES (" +
         article + ", " + branch + ", '" + sql::now_text() + "', " + sql::shortest(stock.free) + ", 'A', " +
         sql::shortest(quantity) + ", " + sql::shortest(free) + ", 'Auftrag (Materialliste)', 'X', " +
         std::to_string(request.employee_nr) + ", 'AW', " + std::to_string(entry.order_nr) + ", " +
         std::to_string(entry.order_position) + ", 1)"}));
    RETURN_IF_ERROR(session.execute({"UPDATE AuftragPosWW SET Auftragsbestand_flg=" +
                                     std::string(request.book ? "1" : "0") + " WHERE Id=" + pos_id}));
    return true;
}

}  // namespace

Result<bool> book_material_position(const BookMaterialPositionRequest& request) {
    return sql::with_table_locks({material_list::entries_table, material_list::stock_table},
                                 [&](sql::Session& session) { return book(session, request); });
}

}  // namespace tessaro::handler
