#include "handler/processes/book_material_position.hpp"

#include <string>

#include "handler/processes/material_list.hpp"
#include "sql/counter_lock.hpp"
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
Result<std::uint32_t> booking_branch(std::uint32_t branch_nr) {
    ASSIGN_OR_RETURN(auto rows, sql::run({"SELECT Lagerkorrektur, Lager_FilialeNr FROM Filiale WHERE FilialeNr=" +
                                          std::to_string(branch_nr)}));
    if (rows.empty()) return internal("Die Filiale wurde nicht gefunden");
    ASSIGN_OR_RETURN(const auto branch, sql::row_to<BranchRow>(rows.front()));
    const std::uint32_t correction = branch.stock_correction.value_or(0);
    if (correction == 0 || correction == 2) return internal("Die Filiale ist nicht zur Lagerbuchung freigegeben");
    if (correction != 3) return branch_nr;
    if (!branch.stock_branch_nr) return internal("Für die Filiale ist keine Lagerfiliale hinterlegt");
    return *branch.stock_branch_nr;
}

}  // namespace

Result<bool> book_material_position(const BookMaterialPositionRequest& request) {
    const std::string pos_id = std::to_string(request.pos_id);

    // Lock order: the entry, then its stock row.
    return sql::with_counter_lock(material_list::entry_lock(request.pos_id), [&]() -> Result<bool> {
        ASSIGN_OR_RETURN(auto entries,
                         sql::run({"SELECT MengeGeliefert, IntArtikelNr, FilialeNr, AuftragNr, AUPosition, "
                                   "Auftragsbestand_flg FROM AuftragPosWW WHERE Id=" +
                                   pos_id}));
        if (entries.empty()) return internal("Die Auftragsposition nicht gefunden");
        ASSIGN_OR_RETURN(const auto entry, sql::row_to<Entry>(entries.front()));
        if (entry.booked == request.book) return internal(std::string(material_list::already_booked));

        const std::string article = std::to_string(entry.int_article_nr);
        ASSIGN_OR_RETURN(auto articles, sql::run({"SELECT Lagerkorrektur FROM Artikel WHERE IntArtikelNr=" + article}));
        if (articles.empty()) return internal("Der Artikel nicht gefunden");
        ASSIGN_OR_RETURN(const auto released, sql::to_flag(articles.front().front()));
        if (!released.value_or(false)) return internal("Der Artikel ist nicht zur Lagerbuchung freigegeben");

        ASSIGN_OR_RETURN(const std::uint32_t branch_nr, booking_branch(entry.branch_nr));
        const std::string branch = std::to_string(branch_nr);

        return sql::with_counter_lock(
            material_list::stock_lock(branch_nr, entry.int_article_nr), [&]() -> Result<bool> {
                ASSIGN_OR_RETURN(auto session, sql::Session::open());
                ASSIGN_OR_RETURN(auto stocks,
                                 session.execute({"SELECT Lagerbestand, AuftragsBestand FROM ArtikelFiliale "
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

                RETURN_IF_ERROR(sql::begin(session));
                RETURN_IF_ERROR(session.execute({"UPDATE ArtikelFiliale SET Lagerbestand=" + sql::shortest(free) +
                                                 ", Auftragsbestand=" + sql::shortest(reserved) +
                                                 " WHERE FilialeNr=" + branch + " AND IntArtikelNr=" + article}));
                RETURN_IF_ERROR(session.execute(
                    {"INSERT INTO ArtikelBewegung (IntArtikelNr, FilialeNr, Datum, LagerbestandAlt, BewegungKZ, "
                     "Bewegung, "
                     "LagerbestandNeu, Bemerkung1, VorgangKennung, MitarbeiterNr, BewegungAktion, BewegungBelegNr, "
                     "BewegungBelegPosition, grund_euro) VALUES (" +
                     article + ", " + branch + ", '" + sql::now_text() + "', " + sql::shortest(stock.free) + ", 'A', " +
                     sql::shortest(quantity) + ", " + sql::shortest(free) + ", 'Auftrag (Materialliste)', 'X', " +
                     std::to_string(request.employee_nr) + ", 'AW', " + std::to_string(entry.order_nr) + ", " +
                     std::to_string(entry.order_position) + ", 1)"}));
                RETURN_IF_ERROR(session.execute({"UPDATE AuftragPosWW SET Auftragsbestand_flg=" +
                                                 std::string(request.book ? "1" : "0") + " WHERE Id=" + pos_id}));
                RETURN_IF_ERROR(sql::commit(session));
                return true;
            });
    });
}

}  // namespace tessaro::handler
