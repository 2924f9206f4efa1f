// /book_material_position on the sample material lists: entry 1 (article 1, branch 1, quantity 3;
// free stock 10, order stock 2) can be booked; the other entries of orders 30006 and 30007 each
// meet one refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../sandbox_routes.hpp"
#include "../write_guarantees.hpp"

namespace tessaro::test {
namespace {

using BookMaterialPosition = FreshSandbox;
using Rows = std::vector<std::vector<std::string>>;

// The employee is fixed at 5, which is the value movement() expects in the journal.
std::string booking(unsigned pos_id, bool book) {
    return R"({"pos_id":)" + std::to_string(pos_id) + R"(,"book":)" + (book ? "true" : "false") +
           R"(,"employee_nr":5})";
}

// Everything a booking may change: every stock row, every mark and the movement journal.
struct BookingState {
    // Cells are kept as the text the database returns, so a change in how a number is stored
    // counts as a difference too.
    Rows stock, marks, movements;
    // Compares all three tables member by member, which lets a test check two states with a single
    // EXPECT_EQ.
    bool operator==(const BookingState&) const = default;
};

// Every query is sorted, so equal contents give equal states. The journal is read with all its
// columns, so an added movement and a changed old one are both noticed.
BookingState state_of(const Service& service) {
    return {query_rows(service.database(),
                       "SELECT FilialeNr, IntArtikelNr, Lagerbestand, AuftragsBestand FROM "
                       "ArtikelFiliale ORDER BY FilialeNr, IntArtikelNr"),
            query_rows(service.database(), "SELECT Id, Auftragsbestand_flg FROM AuftragPosWW ORDER BY Id"),
            query_rows(service.database(), "SELECT * FROM ArtikelBewegung ORDER BY rowid")};
}

// Returns the query and not its result, so it can be passed to scalar() or to
// check_writers_case(). The result is free stock, a slash, then order stock, such as "7.0/5.0".
std::string stock_of(unsigned branch, unsigned article) {
    return "SELECT Lagerbestand || '/' || AuftragsBestand FROM ArtikelFiliale WHERE FilialeNr = " +
           std::to_string(branch) + " AND IntArtikelNr = " + std::to_string(article);
}

// The sample data holds one movement, which rowid > 1 leaves out. The time of a booking cannot be
// predicted, so the last column just tests the form of Datum and gives 1 if it fits.
const std::string movements_after_sample =
    "SELECT IntArtikelNr, FilialeNr, LagerbestandAlt, BewegungKZ, Bewegung, LagerbestandNeu, Bemerkung1, "
    "VorgangKennung, MitarbeiterNr, BewegungAktion, BewegungBelegNr, BewegungBelegPosition, grund_euro, "
    "Datum GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
    "FROM ArtikelBewegung WHERE rowid > 1 ORDER BY rowid";

// Builds a row in the column order of movements_after_sample, so the two must be changed together.
// The last "1" is the result of the date test. Booking and taking back share the "A" and a
// positive quantity; the direction shows in the old and new level alone.
std::vector<std::string> movement(std::string article, std::string branch, std::string old_level, std::string quantity,
                                  std::string new_level, std::string order, std::string position) {
    return {std::move(article),
            std::move(branch),
            std::move(old_level),
            "A",
            std::move(quantity),
            std::move(new_level),
            "Auftrag (Materialliste)",
            "X",
            "5",
            "AW",
            std::move(order),
            std::move(position),
            "1",
            "1"};
}

// Booking moves the quantity from free stock to order stock, and taking back moves it the other
// way, so their sum stays the same.
TEST_F(BookMaterialPosition, BooksAndTakesBack) {
    auto reply = call("/book_material_position", booking(1, true));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("true"));
    // 10 - 3 = 7 free and 2 + 3 = 5 in orders.
    EXPECT_EQ(scalar(stock_of(1, 1)), "7.0/5.0");
    EXPECT_EQ(scalar("SELECT Auftragsbestand_flg FROM AuftragPosWW WHERE Id = 1"), "1");

    reply = call("/book_material_position", booking(1, false));
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(scalar(stock_of(1, 1)), "10.0/2.0");
    EXPECT_EQ(scalar("SELECT Auftragsbestand_flg FROM AuftragPosWW WHERE Id = 1"), "0");
    // Taking back does not delete the first movement but adds a second one, which starts at the
    // 7.0 the first one ended with.
    EXPECT_EQ(query_rows(service.database(), movements_after_sample),
              (Rows{movement("1", "1", "10.0", "3.0", "7.0", "30006", "1"),
                    movement("1", "1", "7.0", "3.0", "10.0", "30006", "1")}));

    // The booked sample entry 2 (article 6, quantity 2; stock 40 and 4) is taken back.
    reply = call("/book_material_position", booking(2, false));
    EXPECT_EQ(reply.body, success_body("true"));
    // 40 + 2 = 42 free and 4 - 2 = 2 in orders.
    EXPECT_EQ(scalar(stock_of(1, 6)), "42.0/2.0");
}

// The state is compared once after all the cases, so a refusal that comes late in the checks must
// not leave a stock, a mark or a movement behind either.
TEST_F(BookMaterialPosition, RefusalsChangeNothing) {
    const auto before = state_of(service);
    const auto refused = [](const char* text) { return failure_body(text); };
    // Booking a booked entry and taking back an unbooked one give the same text, although the
    // second is the opposite situation. Free stock limits a booking and order stock limits taking
    // back, so entry 6 is tried with true and entry 10 with false. The last two cases compare just
    // the start of the answer, which leaves the column open.
    check_cases(
        service, "/book_material_position",
        {{"no such entry", booking(999, true), 500, refused("Die Auftragsposition nicht gefunden")},
         {"booking a booked entry", booking(2, true), 500, refused("Der Artikel ist bereits gebucht")},
         {"taking back an unbooked entry", booking(1, false), 500, refused("Der Artikel ist bereits gebucht")},
         {"article missing", booking(8, true), 500, refused("Der Artikel nicht gefunden")},
         {"article not released", booking(3, true), 500, refused("Der Artikel ist nicht zur Lagerbuchung freigegeben")},
         {"branch missing", booking(9, true), 500, refused("Die Filiale wurde nicht gefunden")},
         {"branch correction 0", booking(5, true), 500, refused("Die Filiale ist nicht zur Lagerbuchung freigegeben")},
         {"branch correction 2", booking(12, true), 500, refused("Die Filiale ist nicht zur Lagerbuchung freigegeben")},
         {"branch correction NULL", booking(13, true), 500,
          refused("Die Filiale ist nicht zur Lagerbuchung freigegeben")},
         {"stock branch not named", booking(11, true), 500,
          refused("Für die Filiale ist keine Lagerfiliale hinterlegt")},
         {"no stock row", booking(7, true), 500, refused("Der Artikel wurde in der Filiale nicht gefunden")},
         {"free stock too low", booking(6, true), 500, refused("Der Lagerbestand des Artikels ist zu gering")},
         {"order stock too low", booking(10, false), 500, refused("Der Auftragsbestand des Artikels ist zu gering")},
         {"book as number", R"({"pos_id":1,"book":1,"employee_nr":5})", 400,
          R"({"success":false,"message":"invalid type: integer `1`, expected a boolean)", true},
         {"missing employee", R"({"pos_id":1,"book":true})", 400,
          R"({"success":false,"message":"missing field `employee_nr` at line 1 column )", true}});
    EXPECT_EQ(state_of(service), before);
}

// Tests both limits at their edge: a quantity equal to the stock is allowed, one piece more is
// not.
TEST_F(BookMaterialPosition, BooksTheWholeFreeStockButNoMore) {
    // One piece more than the 10 in free stock.
    execute("UPDATE AuftragPosWW SET MengeGeliefert = 11 WHERE Id = 1");
    auto reply = call("/book_material_position", booking(1, true));
    EXPECT_EQ(reply.body, failure_body("Der Lagerbestand des Artikels ist zu gering"));
    EXPECT_EQ(scalar(stock_of(1, 1)), "10.0/2.0");

    execute("UPDATE AuftragPosWW SET MengeGeliefert = 10 WHERE Id = 1");
    reply = call("/book_material_position", booking(1, true));
    EXPECT_EQ(reply.body, success_body("true"));
    // 10 - 10 = 0 free and 2 + 10 = 12 in orders; a level of exactly zero is valid.
    EXPECT_EQ(scalar(stock_of(1, 1)), "0.0/12.0");

    // Taking back exactly the order stock.
    execute("UPDATE ArtikelFiliale SET AuftragsBestand = 10 WHERE FilialeNr = 1 AND IntArtikelNr = 1");
    // The order stock was set to 10, the same as the quantity, so taking back leaves 0 there and
    // returns the free stock to 10.
    reply = call("/book_material_position", booking(1, false));
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(scalar(stock_of(1, 1)), "10.0/0.0");
}

TEST_F(BookMaterialPosition, ComputesLevelsInSinglePrecision) {
    // 10.1 - 3 in single precision is 7.1000004 (in double it would be 7.1).
    execute(
        "UPDATE ArtikelFiliale SET Lagerbestand = 10.1, AuftragsBestand = 0.2 WHERE FilialeNr = 1 AND "
        "IntArtikelNr = 1");
    auto reply = call("/book_material_position", booking(1, true));
    EXPECT_EQ(reply.body, success_body("true"));
    // The order stock, 0.2 + 3, comes out as 3.2 in single precision as well, so it is the free
    // stock that tells the two precisions apart.
    EXPECT_EQ(scalar(stock_of(1, 1)), "7.1000004/3.2");
    // The journal must show the same rounded level as the stock row, and the old level as 10.1
    // without extra digits.
    EXPECT_EQ(query_rows(service.database(), movements_after_sample),
              (Rows{movement("1", "1", "10.1", "3.0", "7.1000004", "30006", "1")}));
}

// Shows that the stock branch, not the branch of the entry, is booked on, and that the quantity is
// read from the entry at each call.
TEST_F(BookMaterialPosition, BooksOnTheBranchThatKeepsTheStock) {
    // Entry 4: branch 3, whose stock branch 1 keeps; no delivered quantity yet.
    auto reply = call("/book_material_position", booking(4, true));
    EXPECT_EQ(reply.body, success_body("true"));
    // The missing quantity counts as 0, so the levels stay at 10 and 2 although the entry is
    // marked as booked.
    EXPECT_EQ(scalar(stock_of(1, 1)), "10.0/2.0");
    EXPECT_EQ(scalar("SELECT Auftragsbestand_flg FROM AuftragPosWW WHERE Id = 4"), "1");
    // A movement is written even for quantity 0, and it names branch 1, where the stock is kept.
    EXPECT_EQ(query_rows(service.database(), movements_after_sample),
              (Rows{movement("1", "1", "10.0", "0.0", "10.0", "30006", "1")}));

    // The entry was booked with 0, but taking back uses the quantity it has now: 4 is more than
    // the 2 in orders and is refused.
    execute("UPDATE AuftragPosWW SET MengeGeliefert = 4 WHERE Id = 4");
    reply = call("/book_material_position", booking(4, false));
    EXPECT_EQ(reply.body, failure_body("Der Auftragsbestand des Artikels ist zu gering"));
    execute("UPDATE AuftragPosWW SET MengeGeliefert = 2 WHERE Id = 4");
    reply = call("/book_material_position", booking(4, false));
    EXPECT_EQ(reply.body, success_body("true"));
    // With quantity 2, taking back gives 10 + 2 = 12 free and 2 - 2 = 0 in orders.
    EXPECT_EQ(scalar(stock_of(1, 1)), "12.0/0.0");
}

// Five clients send the same booking at once. The check of the mark and the setting of it must not
// be separable, or two requests could both find the entry unbooked.
TEST_F(BookMaterialPosition, ParallelBookingsOfOneEntryBookItOnce) {
    // Whichever comes first books it; the others are refused.
    const std::string booked = "200 " + success_body("true");
    const std::string refused = "500 " + failure_body("Der Artikel ist bereits gebucht");
    const auto outcome = check_writers_case({"book_material_position",
                                             "",
                                             [](int, int) {
                                                 return WriterRequest{"/book_material_position", booking(1, true)};
                                             },
                                             {stock_of(1, 1), "SELECT count(*) FROM ArtikelBewegung"},
                                             {booked, refused}},
                                            {.services = 1, .clients_per_service = 5, .rounds = 1}, &service);
    // The list of permitted answers alone would also accept five refusals or several bookings, so
    // the successes are counted.
    EXPECT_EQ(std::ranges::count(outcome.answers, booked), 1);
    // The quantity 3 was moved once, giving 7 and 5. The journal has two rows: the one from the
    // sample data and one new.
    EXPECT_EQ(outcome.state, (std::vector<Rows>{{{"7.0/5.0"}}, {{"2"}}}));
}

// The requests are for different entries but change the same stock row. If two of them read the
// same level before writing, one change would be lost and the sums would not come out.
TEST_F(BookMaterialPosition, ParallelBookingsOnOneStockRowAddUp) {
    // Ten entries of article 1 in branch 1, one piece each: seven to book, three to take back.
    std::string setup =
        "UPDATE ArtikelFiliale SET Lagerbestand = 10, AuftragsBestand = 5 WHERE FilialeNr = 1 AND IntArtikelNr = 1;";
    // Entries 100 to 106 start unbooked and 107 to 109 booked, which matches the client numbers
    // below 7 that book.
    for (unsigned id = 100; id < 110; ++id)
        setup +=
            "INSERT INTO AuftragPosWW (Id, AuftragNr, IntArtikelNr, LfdNr, AUPosition, MengeGeliefert, FilialeNr, "
            "Auftragsbestand_flg) VALUES (" +
            std::to_string(id) + ", 30001, 1, " + std::to_string(id) + ", 1, 1, 1, " + (id < 107 ? "0" : "1") + ");";
    // The starting levels are high enough that no order of the requests causes a refusal: 10 free
    // pieces cover seven bookings and 5 in orders cover three returns. The marks end as seven
    // times 1 and three times 0. Ten movements form nine neighbouring pairs, and all nine must
    // connect, which shows that the journal follows the real order of the changes.
    const auto outcome = check_writers_case(
        {"book_material_position",
         setup,
         [](int client, int) {
             // Client 0 takes entry 100, client 9 entry 109, so no two clients meet on the same
             // entry.
             return WriterRequest{"/book_material_position", booking(100 + static_cast<unsigned>(client), client < 7)};
         },
         {stock_of(1, 1),
          "SELECT group_concat(Auftragsbestand_flg, '') FROM (SELECT Auftragsbestand_flg FROM AuftragPosWW WHERE Id "
          ">= 100 ORDER BY Id)",
          "SELECT count(*) FROM ArtikelBewegung WHERE BewegungBelegNr = 30001",
          // each movement starts from the level the one before it left
          "SELECT count(*) FROM ArtikelBewegung a JOIN ArtikelBewegung b ON b.rowid = a.rowid + 1 WHERE "
          "a.BewegungBelegNr = 30001 AND b.LagerbestandAlt = a.LagerbestandNeu"}},
        {.services = 1, .clients_per_service = 10, .rounds = 1}, &service);
    // 10 - 7 + 3 and 5 + 7 - 3, in any order of the requests.
    EXPECT_EQ(outcome.state, (std::vector<Rows>{{{"6.0/9.0"}}, {{"1111111000"}}, {{"10"}}, {{"9"}}}));
}

}  // namespace
}  // namespace tessaro::test
