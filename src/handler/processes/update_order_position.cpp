#include "handler/processes/update_order_position.hpp"

#include <string>

#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<bool> update_order_position(const UpdateOrderPositionRequest& request) {
    std::vector<std::string> texts;
    texts.reserve(request.updates.size());
    for (const auto& update : request.updates) {
        ASSIGN_OR_RETURN(auto rows,
                         sql::run({"SELECT Artikel.Bez1, Artikel.Bez2 FROM Artikel WHERE Artikel.IntArtikelNr=" +
                                   std::to_string(update.int_article_nr)}));
        if (rows.empty()) return internal("Artikel nicht gefunden");
        const sql::Row& article = rows.front();
        texts.push_back(article.at(0).value_or("") + "\r\n" + article.at(1).value_or("") + "\r\n" +
                        update.parameter_text + " " + update.parameter);
    }

    ASSIGN_OR_RETURN(auto session, sql::Session::open());
    RETURN_IF_ERROR(sql::begin(session));
    for (std::size_t i = 0; i < request.updates.size(); ++i) {
        RETURN_IF_ERROR(session.execute(
            {"UPDATE Auftragsposition SET ZKennung = '+', PosText = ? WHERE Auftragsposition.AuftragNr = " +
                 std::to_string(request.order_nr) +
                 " AND Auftragsposition.AUPosition = " + std::to_string(request.updates[i].order_position),
             {texts[i]}}));
    }
    RETURN_IF_ERROR(sql::commit(session));
    return true;
}

}  // namespace tessaro::handler
