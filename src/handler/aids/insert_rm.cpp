/*
 * Creates an aid under the next number of its number range. The product group is checked first;
 * then, under the lock of the range table, the last number is read, the aid inserted and the range
 * advanced. These steps belong under one lock, since two calls reading the same last number would
 * give two aids the same number.
 */
#include "handler/aids/insert_rm.hpp"

#include <limits>
#include <string>
#include <utility>

#include "handler/aids/rm_master_data.hpp"
#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/next_number.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler {

Result<std::uint32_t> insert_rm(const InsertRmRequest& request) {
    // Done before locking, so a refused product group never holds up other users of the range.
    RETURN_IF_ERROR(check_product_group(request.product_group_number));
    const sql::NumberRange range{
        sql::LockedTable::nummernkreise, {{"Bez", sql::quoted(sql::codes::number_range::aids)}}, true};

    return sql::with_table_locks({range.table}, [&](sql::Session& session) -> Result<std::uint32_t> {
        ASSIGN_OR_RETURN(auto last, session.execute(sql::read_last(range)));
        // A missing range row is an error, unlike a row whose value is empty, which starts the
        // numbering at 1.
        if (last.empty()) return fail("Nummernkreis REHAMITTEL nicht gefunden");
        ASSIGN_OR_RETURN(auto highest, sql::single_number(last));
        ASSIGN_OR_RETURN(const std::uint32_t number,
                         sql::next_number(highest, 1, "Nummernkreis REHAMITTEL ist erschöpft"));

        sql::Columns row;
        row.number("REHANR", number).quoted("DATUM_ANL", sql::now_text());
        master_columns(row, request, MasterRow::insert);
        row.written("Grund_Euro", "1").written("Abgeschrieben", "0").written("GWG", "0");
        row.written("kttyp", "1").written("Archiv", "0");
        RETURN_IF_ERROR(session.execute(std::move(row).insert("Rehamittel")));
        // The range stores the number last used, not the next free one: after 4711, the aid gets
        // 4712 and 4712 is written back.
        RETURN_IF_ERROR(session.execute(sql::write_last(range, number)));
        return number;
    });
}

}  // namespace tessaro::handler
