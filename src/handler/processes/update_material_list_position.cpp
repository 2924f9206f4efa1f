#include "handler/processes/update_material_list_position.hpp"

#include <string>
#include <vector>

#include "handler/processes/material_list.hpp"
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
    std::vector<std::string> assignments;
    std::vector<sql::Param> params;
    if (request.order_nr) assignments.push_back("AuftragNr=" + std::to_string(*request.order_nr));
    if (request.int_article_nr) assignments.push_back("IntArtikelNr=" + std::to_string(*request.int_article_nr));
    if (request.amount) assignments.push_back("Menge=" + std::to_string(*request.amount));
    if (request.purchasing_price_net) {
        ASSIGN_OR_RETURN(const std::string price, material_list::price_text(*request.purchasing_price_net));
        assignments.push_back("EkNetto=" + price);
    }
    if (request.branch_nr) assignments.push_back("FilialeNr=" + std::to_string(*request.branch_nr));
    if (request.remark) {
        assignments.push_back("Bemerkung=?");
        params.push_back(*request.remark);
    }
    if (assignments.empty()) return true;

    std::string update = "UPDATE AuftragPosWW SET ";
    for (std::size_t i = 0; i < assignments.size(); ++i) update += (i == 0 ? "" : ", ") + assignments[i];
    const std::string id = std::to_string(request.id);
    update += " WHERE Id=" + id;

    // A change of what a booking depends on is checked against the booked state and made under
    // the lock of the entries: no booking runs between the check and the change.
    if (!request.int_article_nr && !request.branch_nr && !request.amount) {
        RETURN_IF_ERROR(sql::run({update, std::move(params)}));
        return true;
    }
    return sql::with_table_locks({material_list::entries_table}, [&](sql::Session& session) -> Result<bool> {
        ASSIGN_OR_RETURN(auto rows, session.execute({"SELECT Auftragsbestand_flg, IntArtikelNr, FilialeNr, Menge FROM "
                                                     "AuftragPosWW WHERE Id=" +
                                                     id}));
        if (!rows.empty()) {
            ASSIGN_OR_RETURN(const auto entry, sql::row_to<BookedFields>(rows.front()));
            if (entry.booked && (changes(request.int_article_nr, entry.int_article_nr) ||
                                 changes(request.branch_nr, entry.branch_nr) || changes(request.amount, entry.amount)))
                return internal(std::string(material_list::already_booked));
        }
        RETURN_IF_ERROR(session.execute({update, std::move(params)}));
        return true;
    });
}

}  // namespace tessaro::handler
