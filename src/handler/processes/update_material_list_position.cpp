#include "handler/processes/update_material_list_position.hpp"

#include <string>
#include <vector>

#include "handler/processes/material_list.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

namespace {

// What a booking depends on: the booked state, the article, the branch and the quantity.
struct BookedFields {
    bool booked;
    std::optional<std::uint32_t> int_article_nr;
    std::optional<std::uint32_t> branch_nr;
    std::optional<std::uint32_t> amount;
};
TESSARO_RECORD(BookedFields, (booked, int_article_nr, branch_nr, amount))

// Whether the request gives a member a value other than the one the entry holds.
bool changes(const std::optional<std::uint32_t>& requested, const std::optional<std::uint32_t>& current) {
    return requested && requested != current;
}

}  // namespace

Result<bool> update_material_list_position(const UpdateMaterialListPositionRequest& request) {
    sql::Columns set(sql::Absent::left_out, "=");  // the members sent
    set.number("AuftragNr", request.order_nr).number("IntArtikelNr", request.int_article_nr);
    set.number("Menge", request.amount);
    if (request.purchasing_price_net) {
        ASSIGN_OR_RETURN(std::string price, material_list::price_text(*request.purchasing_price_net));
        set.written("EkNetto", std::move(price));
    }
    set.number("FilialeNr", request.branch_nr).text("Bemerkung", request.remark);
    if (set.empty()) return true;

    const sql::Where of_entry = material_list::of_entry(request.id);
    const sql::Statement update = std::move(set).update("AuftragPosWW", of_entry);

    // A change of what a booking depends on is checked against the booked state and made under
    // the lock of the entries: no booking runs between the check and the change.
    if (!request.int_article_nr && !request.branch_nr && !request.amount) {
        RETURN_IF_ERROR(sql::run(update));
        return true;
    }
    return sql::with_table_locks({material_list::entries_table}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto rows, session.execute(of_entry.statement(
                                        "SELECT Auftragsbestand_flg, IntArtikelNr, FilialeNr, Menge FROM AuftragPosWW "
                                        "WHERE ")));
        if (!rows.empty()) {
            ASSIGN_OR_RETURN(const auto entry, sql::row_to<BookedFields>(rows.front()));
            if (entry.booked && (changes(request.int_article_nr, entry.int_article_nr) ||
                                 changes(request.branch_nr, entry.branch_nr) || changes(request.amount, entry.amount)))
                return internal(std::string(material_list::already_booked));
        }
        RETURN_IF_ERROR(session.execute(update));
        return true;
    });
}

}  // namespace tessaro::handler
