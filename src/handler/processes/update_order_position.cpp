/*
 * Rewrites the stored text of order positions in two passes. The first looks up each article and
 * builds the finished texts in memory; the second opens a session and writes them between begin
 * and commit. The passes are joined by index alone: texts[i] belongs to updates[i].
 */
#include "handler/processes/update_order_position.hpp"

#include <string>
#include <utility>

#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> update_order_position(const UpdateOrderPositionRequest& request) {
    std::vector<std::string> texts;
    texts.reserve(request.updates.size());
    for (const auto& update : request.updates) {
        ASSIGN_OR_RETURN(auto rows, sql::run(sql::Where("=")
                                                 .number("Artikel.IntArtikelNr", update.int_article_nr)
                                                 .statement("SELECT Artikel.Bez1, Artikel.Bez2 FROM Artikel WHERE ")));
        if (rows.empty()) return internal("Artikel nicht gefunden");
        const sql::Row& article = rows.front();
        // A NULL description becomes an empty line, so the text keeps its three lines: Bez1 "A",
        // Bez2 NULL, label "Farbe:" and value "rot" give "A", an empty line and "Farbe: rot".
        texts.push_back(article.at(0).value_or("") + "\r\n" + article.at(1).value_or("") + "\r\n" +
                        update.parameter_text + " " + update.parameter);
    }

    ASSIGN_OR_RETURN(auto session, sql::Session::open());
    RETURN_IF_ERROR(sql::begin(session));
    for (std::size_t i = 0; i < request.updates.size(); ++i) {
        sql::Columns set;
        set.quoted("ZKennung", "+").bound("PosText", texts[i]);
        // A failed UPDATE returns here, before the commit is reached.
        RETURN_IF_ERROR(session.execute(std::move(set).update(
            "Auftragsposition", sql::Where()
                                    .number("Auftragsposition.AuftragNr", request.order_nr)
                                    .number("Auftragsposition.AUPosition", request.updates[i].order_position))));
    }
    RETURN_IF_ERROR(sql::commit(session));
    return true;
}

}  // namespace tessaro::handler
