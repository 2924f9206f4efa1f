// /insert_material_list_position, /update_material_list_position and
// /delete_material_list_position on the sample material lists (order 30006: running numbers 1 to
// 4, entry 2 booked; order 30001: no list).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../sandbox_routes.hpp"
#include "../write_guarantees.hpp"

namespace tessaro::test {
namespace {

using MaterialList = FreshSandbox;
using Rows = std::vector<std::vector<std::string>>;

// The update tests patch expected rows by index into this list: 1 is AuftragNr, 2 IntArtikelNr, 6
// Menge, 9 EkNetto, 14 FilialeNr and 21 Bemerkung. A column added in the middle shifts these
// indexes. The text has no WHERE clause, so each caller appends its own.
const std::string all_columns =
    "SELECT Id, AuftragNr, IntArtikelNr, LfdNr, LfdNrWW, AUPosition, Menge, MengeGeliefert, MengeRetoure, EkNetto, "
    "VkNetto, Edit, grund_euro, AKennung, FilialeNr, mengenstatistik, Strecke, RMSperre, VGNr, MaterialLNr, "
    "Auftragsbestand_flg, Bemerkung FROM AuftragPosWW";

// The price is pasted in unquoted, so a literal such as 1e39 reaches the service exactly as
// written instead of first passing through a C++ number. The remark goes between quotes without
// escaping and therefore must not contain a quote or a backslash.
std::string insert(unsigned order, const std::string& price = "12.34", const std::string& remark = "Probe") {
    return R"({"order_nr":)" + std::to_string(order) + R"(,"int_article_nr":7,"amount":2,"purchasing_price_net":)" +
           price + R"(,"branch_nr":2,"remark":")" + remark + "\"}";
}

TEST_F(MaterialList, InsertTakesTheNextRunningNumber) {
    struct Case {
        const char* name;
        unsigned order;
        std::string lfd_nr;
    };
    // The cases share one database and depend on their order: the third expects 6 only because the
    // second has already stored 5 for order 30006.
    for (const auto& c :
         {Case{"empty list", 30001, "1"}, Case{"after running number 4", 30006, "5"}, Case{"after that", 30006, "6"}}) {
        SCOPED_TRACE(c.name);
        auto reply = call("/insert_material_list_position", insert(c.order));
        EXPECT_EQ(reply.body, success_body("true"));
        const std::string order = std::to_string(c.order);
        // The condition Id > 12 keeps older entries out of the result, and comparing Id with the
        // table's maximum ties the row found to the insert just made.
        EXPECT_EQ(query_rows(service.database(),
                             all_columns + " WHERE AuftragNr = " + order + " AND LfdNr = " + c.lfd_nr + " AND Id > 12"),
                  (Rows{{scalar("SELECT max(Id) FROM AuftragPosWW"),
                         order,
                         "7",
                         c.lfd_nr,
                         c.lfd_nr,
                         "<null>",
                         "2",
                         "<null>",
                         "0",
                         "12.34",
                         "0.0",
                         "1",
                         "1",
                         "F",
                         "2",
                         "0",
                         "0",
                         "0",
                         "0",
                         "0",
                         "0",
                         "Probe"}}));
        // The order keeps its highest running number in a column of its own, which has to advance
        // together with the new entry.
        EXPECT_EQ(scalar("SELECT AuPosWWLfdNrMax FROM auftrag WHERE AuftragNr = " + order), c.lfd_nr);
    }
}

TEST_F(MaterialList, InsertRefusesAPriceOutsideSinglePrecision) {
    const std::string count = "SELECT count(*) FROM AuftragPosWW";
    const std::string before = scalar(count);
    // A single-precision value ends near 3.4e38, so 1e39 and -1e39 both fall outside it although
    // they are valid JSON numbers. The expected text of the last case stops before the column
    // number and carries the extra flag true, as the other cut-off messages in these tests do.
    check_cases(
        service, "/insert_material_list_position",
        {{"too large", insert(30001, "1e39"), 400, failure_body("Ungültiger Einkaufspreis")},
         {"too small", insert(30001, "-1e39"), 400, failure_body("Ungültiger Einkaufspreis")},
         {"missing remark", R"({"order_nr":1,"int_article_nr":7,"amount":2,"purchasing_price_net":1,"branch_nr":2})",
          400, R"({"success":false,"message":"missing field `remark` at line 1 column )", true}});
    EXPECT_EQ(scalar(count), before);
    // The order had no list, so its maximum is still NULL. A refused insert must not set it.
    EXPECT_EQ(scalar("SELECT AuPosWWLfdNrMax FROM auftrag WHERE AuftragNr = 30001"), "<null>");
}

TEST_F(MaterialList, ParallelInsertsGetDistinctRunningNumbers) {
    // Eight clients insert one entry each into the empty list of order 30001. The queries check
    // that the numbers run from 1 to 8 without gap or duplicate, that LfdNrWW equals LfdNr in all
    // eight entries, and that the order's stored maximum ends at 8.
    const auto outcome = check_writers_case(
        {"insert_material_list_position",
         "",
         [](int, int) {
             return WriterRequest{"/insert_material_list_position", insert(30001)};
         },
         {"SELECT group_concat(n) FROM (SELECT LfdNr n FROM AuftragPosWW WHERE AuftragNr = 30001 ORDER BY n)",
          "SELECT count(*) FROM AuftragPosWW WHERE AuftragNr = 30001 AND LfdNrWW = LfdNr",
          "SELECT AuPosWWLfdNrMax FROM auftrag WHERE AuftragNr = 30001"}},
        {.services = 1, .clients_per_service = 8, .rounds = 1}, &service);
    EXPECT_EQ(outcome.state, (std::vector<Rows>{{{"1,2,3,4,5,6,7,8"}}, {{"8"}}, {{"8"}}}));
}

TEST_F(MaterialList, UpdateChangesThePresentMembersOnly) {
    const std::string entry1 = all_columns + " WHERE Id = 1";
    // The row is read first and then patched only where a change is expected, so an unintended
    // change in one of the other listed columns also fails the comparison. The branch is sent as
    // null and its cell is not patched: null counts as absent here and does not clear the column.
    auto expected = query_rows(service.database(), entry1);
    auto reply = call("/update_material_list_position",
                      R"({"id":1,"amount":4,"purchasing_price_net":0.1,"remark":"geändert","branch_nr":null})");
    EXPECT_EQ(reply.body, success_body("true"));
    expected[0][6] = "4";
    expected[0][9] = "0.1";
    expected[0][21] = "geändert";
    EXPECT_EQ(query_rows(service.database(), entry1), expected);

    // This call builds on the row left by the first one. An empty remark, unlike null, is a value
    // of its own and replaces the stored text.
    reply = call("/update_material_list_position",
                 R"({"id":1,"order_nr":30007,"int_article_nr":3,"branch_nr":2,"remark":""})");
    EXPECT_EQ(reply.body, success_body("true"));
    expected[0][1] = "30007";
    expected[0][2] = "3";
    expected[0][14] = "2";
    expected[0][21] = "";
    EXPECT_EQ(query_rows(service.database(), entry1), expected);
}

TEST_F(MaterialList, UpdateWithNothingToChangeRunsNoStatement) {
    // With the table renamed, a statement on AuftragPosWW would fail. Success therefore shows that
    // none was run, and also why the unknown id 999 goes unnoticed when no member has a value.
    execute("ALTER TABLE AuftragPosWW RENAME TO Materialliste_weg");
    for (const char* body : {R"({"id":1})", R"({"id":999,"amount":null,"remark":null})"}) {
        auto reply = call("/update_material_list_position", body);
        EXPECT_EQ(reply.body, success_body("true"));
    }
}

TEST_F(MaterialList, BookedEntryKeepsWhatWasBooked) {
    // Entry 2 is booked: article 6, branch 1, quantity 2.
    const std::string entry2 = all_columns + " WHERE Id = 2";
    auto expected = query_rows(service.database(), entry2);
    const std::string refused = failure_body("Der Artikel ist bereits gebucht");
    // The quantity case also sends a remark, which would be allowed on its own. The whole request
    // is refused, so the comparison after the cases must not find "mehr" in the entry.
    check_cases(service, "/update_material_list_position",
                {{"article", R"({"id":2,"int_article_nr":7})", 500, refused},
                 {"branch", R"({"id":2,"branch_nr":2})", 500, refused},
                 {"quantity", R"({"id":2,"amount":5,"remark":"mehr"})", 500, refused}});
    EXPECT_EQ(query_rows(service.database(), entry2), expected);

    // Its other members, and the booked ones given unchanged, stay changeable.
    auto reply =
        call("/update_material_list_position",
             R"({"id":2,"int_article_nr":6,"branch_nr":1,"amount":2,"purchasing_price_net":8,"remark":"neu"})");
    EXPECT_EQ(reply.body, success_body("true"));
    // The price is sent as the integer 8 but reads back as 8.0, because the column returns a
    // floating-point value.
    expected[0][9] = "8.0";
    expected[0][21] = "neu";
    EXPECT_EQ(query_rows(service.database(), entry2), expected);

    // Deleting it is refused as well.
    reply = call("/delete_material_list_position", R"({"id":2})");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, refused);
    // The entry is compared with the row expected after the permitted update, so the refused
    // delete must leave the new price and remark in place too.
    EXPECT_EQ(query_rows(service.database(), entry2), expected);
}

TEST_F(MaterialList, UpdateFailingLeavesTheEntry) {
    const std::string entry1 = all_columns + " WHERE Id = 1";
    const auto before = query_rows(service.database(), entry1);
    // The price case carries a valid remark as well, which must not be written when the price is
    // rejected. A negative amount fails earlier, while the body is read into an unsigned number,
    // and so gets the parser's message instead of one about the list.
    check_cases(service, "/update_material_list_position",
                {{"price beyond single precision", R"({"id":1,"purchasing_price_net":1e39,"remark":"x"})", 400,
                  failure_body("Ungültiger Einkaufspreis")},
                 {"amount negative", R"({"id":1,"amount":-1})", 400,
                  R"({"success":false,"message":"invalid value: integer `-1`, expected u32)", true}});
    EXPECT_EQ(query_rows(service.database(), entry1), before);
}

TEST_F(MaterialList, DeleteRemovesTheEntry) {
    // The cases run in order. Deleting an id that does not exist counts as success, so repeating a
    // delete does no harm, while an id given as text is refused by type even though it holds
    // digits.
    check_cases(service, "/delete_material_list_position",
                {{"unbooked entry", R"({"id":1})", 200, success_body("true")},
                 {"no such entry", R"({"id":999})", 200, success_body("true")},
                 {"id as text", R"({"id":"1"})", 400,
                  R"({"success":false,"message":"invalid type: string \"1\", expected u32)", true}});
    // Of the four entries of order 30006 only the first is gone. The booked entry 2 and the others
    // are untouched.
    EXPECT_EQ(scalar("SELECT group_concat(Id) FROM AuftragPosWW WHERE AuftragNr = 30006"), "2,3,4");
}

}  // namespace
}  // namespace tessaro::test
