// /calculate_private_position and /recalculate_statutory_extra_payment: re-priced positions and
// the order totals, checked to the digit in the database; a failure changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Both routes are tested through this fixture. It builds orders from a few values and reads back
// what was written per position and per order, as text, so rounding is compared digit by digit.
class PriceRecalculation : public FreshSandbox {
protected:
    // The members are pasted into the INSERT unchanged, so a text value brings its own quotes, as
    // in "'V'", and NULL is written as the bare word.
    struct Position {
        std::string gross, rate, copayment, vat_class;  // SQL literals
    };
    // A test-local order 900 with positions 1, 2, ... in running-number order (net 0).
    void make_order(const std::vector<Position>& positions) const {
        // SumTZ and SumDB1 start at 7 and 8 so that a test can tell whether a recalculation leaves
        // them alone. Zeros would hide an overwrite with 0.
        execute("INSERT INTO auftrag (AuftragNr, SumTZ, SumDB1) VALUES (900, 7, 8)");
        int n = 0;
        for (const auto& p : positions) {
            ++n;
            // The counter n serves as both position number and running number, which makes the
            // order in the vector the order of the rows read back.
            execute(
                "INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, GPreisBrutto, GPreisNetto, "
                "MWSt_Satz, Zuzahlung, MWSt_VH0) VALUES (900, " +
                std::to_string(n) + ", " + std::to_string(n) + ", " + p.gross + ", 0, " + p.rate + ", " + p.copayment +
                ", " + p.vat_class + ")");
        }
    }
    // Per position: Zuzahlung, ZuzahlungNetto, gross and net after co-payment, main flag.
    Rows copayments(int order = 900) const {
        return query_rows(service.database(),
                          "SELECT Zuzahlung, ZuzahlungNetto, GPreisBruttoRabattZuZahl, GPreisNettoRabattZuZahl, "
                          "ZuzahlungGruppeHauptKz FROM Auftragsposition WHERE AuftragNr = " +
                              std::to_string(order) + " ORDER BY LfdNr");
    }
    // net, gross, VAT reduced, VAT full, net reduced, net full, gross reduced, gross full, TZ, DB1
    std::vector<std::string> totals(int order = 900) const {
        // The query returns one row per order, and at(0) throws if the order does not exist, so a
        // missing order fails the test instead of reading beyond the result.
        return query_rows(service.database(),
                          "SELECT SumGNetto, SumGBrutto, SumMWSTHalb, SumMWSTVoll, SumGNettoMwStHalb, "
                          "SumGNettoMwStVoll, SumGBruttoMwStHalb, SumGBruttoMwStVoll, SumTZ, SumDB1 FROM auftrag "
                          "WHERE AuftragNr = " +
                              std::to_string(order))
            .at(0);
    }
};

using RecalculateStatutoryExtraPayment = PriceRecalculation;

// The base is the gross sum of the positions whose Zuzahlung is neither NULL nor 0. In these cases
// the co-payment is ten percent of it, raised to 5 or capped at 10, and it is booked on the first
// position even when another one bears it. For base 30, ten percent is 3, which becomes 5. For
// base 250 it is 25, which becomes 10.
TEST_F(RecalculateStatutoryExtraPayment, BooksTheCopaymentOnTheFirstPosition) {
    struct Case {
        const char* name;
        std::vector<Position> positions;
        Rows written;
        std::vector<std::string> totals;
    };
    // In the first case 11.90 is capped at 10, leaving 109 gross. Divided by 1.19 that is 91.60
    // net, so VAT is 17.40, and the second position adds 50.00 net and 3.50 VAT. In the rounding
    // case 6.785 becomes 6.79 and the remainder is taken from it, 67.85 - 6.79 = 61.06. Rounding
    // 61.065 by itself would give 61.07, a cent too much in the sum. The position with 'v' and
    // rate 7 counts towards the reduced totals.
    const std::vector<Case> cases = {
        {"first worked example",
         {{"119.00", "19", "1", "'V'"}, {"53.50", "7", "0", "'H'"}},
         {{"10.0", "8.4", "109.0", "91.6", "1"}, {"0.0", "0.0", "53.5", "50.0", "0"}},
         {"141.6", "162.5", "3.5", "17.4", "50.0", "91.6", "53.5", "109.0", "7.0", "8.0"}},
        {"second worked example: base 30 gives 5, NULL rate 1.07",
         {{"20", "NULL", "0", "'H'"}, {"30", "7", "5", "'H'"}},
         {{"5.0", "4.67", "15.0", "14.02", "1"}, {"0.0", "0.0", "30.0", "28.04", "0"}},
         {"42.06", "45.0", "2.94", "0.0", "42.06", "0.0", "45.0", "0.0", "7.0", "8.0"}},
        {"base 250 gives 10",
         {{"250", "19", "1", "'V'"}},
         {{"10.0", "8.4", "240.0", "201.68", "1"}},
         {"201.68", "240.0", "0.0", "38.32", "0.0", "201.68", "0.0", "240.0", "7.0", "8.0"}},
        {"no bearing position: 0, the first keeps its gross",
         {{"119", "19", "NULL", "'V'"}, {"10.70", "7", "0", "'v'"}},
         {{"0.0", "0.0", "119.0", "100.0", "1"}, {"0.0", "0.0", "10.7", "10.0", "0"}},
         {"110.0", "129.7", "0.7", "19.0", "10.0", "100.0", "10.7", "119.0", "7.0", "8.0"}},
        {"booked co-payment and gross after it add up to the gross",
         {{"67.85", "19", "1", "'V'"}},
         {{"6.79", "5.71", "61.06", "51.31", "1"}},
         {"51.31", "61.06", "0.0", "9.75", "0.0", "51.31", "0.0", "61.06", "7.0", "8.0"}},
        {"no positions: all totals 0", {}, {}, {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "7.0", "8.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases reuse order 900 in the same database, so the rows of the previous case must go
        // before make_order inserts the order again.
        execute("DELETE FROM Auftragsposition WHERE AuftragNr = 900; DELETE FROM auftrag WHERE AuftragNr = 900");
        make_order(c.positions);
        auto reply = call("/recalculate_statutory_extra_payment", R"({"order_nr":900})");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, success_body("true"));
        EXPECT_EQ(copayments(), c.written);
        // The last two totals are still the seeded 7 and 8 in each case: this route recomputes the
        // net, gross and VAT sums but leaves SumTZ and SumDB1 alone.
        EXPECT_EQ(totals(), c.totals);
    }
}

TEST_F(RecalculateStatutoryExtraPayment, ASecondRunTakesTheBearersFromTheFirstRun) {
    // Only position 2 bears co-payment (base 60: 6). The run books it on position 1 and writes 0 on
    // position 2, so a second run sees position 1 as the only bearer (base 20: raised to 5). No
    // column keeps the original bearers; the amount changes from run to run.
    make_order({{"20", "7", "0", "'H'"}, {"60", "7", "1", "'H'"}});
    EXPECT_EQ(call("/recalculate_statutory_extra_payment", R"({"order_nr":900})").body, success_body("true"));
    // Position 1 keeps 20 - 6 = 14 gross, which is 13.08 net at 7 percent, and the co-payment
    // itself is 5.61 net. Position 2 bore the amount but keeps its full 60.
    EXPECT_EQ(copayments(), (Rows{{"6.0", "5.61", "14.0", "13.08", "1"}, {"0.0", "0.0", "60.0", "56.07", "0"}}));
    EXPECT_EQ(call("/recalculate_statutory_extra_payment", R"({"order_nr":900})").body, success_body("true"));
    // Ten percent of 20 is 2, raised to 5. It is taken from the stored gross price of 20, not from
    // the 14 left by the first run, so 15 remains.
    EXPECT_EQ(copayments(), (Rows{{"5.0", "4.67", "15.0", "14.02", "1"}, {"0.0", "0.0", "60.0", "56.07", "0"}}));
}

TEST_F(RecalculateStatutoryExtraPayment, APositionWithoutNumberIsRefusedBeforeAnyWrite) {
    make_order({{"119.00", "19", "1", "'V'"}});
    // Position 1 is valid and would get a co-payment. Only the second row lacks its number, so a
    // write made before the check would show in the comparison at the end.
    execute("INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, GPreisBrutto) VALUES (900, NULL, 2, 5)");
    const Rows before = copayments();
    auto reply = call("/recalculate_statutory_extra_payment", R"({"order_nr":900})");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("Auftrag 900 hat eine Position ohne Positionsnummer"));
    EXPECT_EQ(copayments(), before);
}

using CalculatePrivatePosition = PriceRecalculation;

TEST_F(CalculatePrivatePosition, KeepsThePriceOnlyInThePrivateColumns) {
    // Order 30004: position 1 (59.38 / 49.90, full rate, DB1 20), position 2 (16.59 / 15.50, reduced, DB1 6.20).
    auto reply =
        call("/calculate_private_position", R"({"order_nr":30004,"updates":[{"position":1,"private_price":49.9}]})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("true"));
    // Position 1 has its regular prices set to 0 while the price sent stands in the four private
    // columns. Position 2 was not named in the request and keeps its values.
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT WirtZuzahlung, EWirtZuzahlung, WirtZuzahlungVorb, EWirtZuzahlungVorb, GPreisBrutto, "
                         "GPreisNetto, EPreisBrutto, Zuzahlung, ZuzahlungArt FROM Auftragsposition "
                         "WHERE AuftragNr = 30004 ORDER BY LfdNr"),
              (Rows{{"49.9", "49.9", "49.9", "49.9", "0.0", "0.0", "0.0", "0.0", "<null>"},
                    {"<null>", "<null>", "<null>", "<null>", "16.59", "15.5", "16.59", "0.0", "<null>"}}));
    // With its gross and net at 0, position 1 drops out of the price sums, and only 15.50 net and
    // 16.59 gross of position 2 remain. Its DB1 still counts: 20 + 6.20 gives 26.2.
    EXPECT_EQ(totals(30004),
              (std::vector<std::string>{"15.5", "16.59", "1.09", "0.0", "15.5", "0.0", "16.59", "0.0", "0.0", "26.2"}));
}

TEST_F(CalculatePrivatePosition, ThePriceGoesIntoEveryPrivateColumnInShortestForm) {
    // Prices whose shortest form differs from two decimals and from six: each of the four
    // columns, the E-columns among them, gets the same shortest digits.
    struct Case {
        const char* price;  // as sent
        const char* form;   // shortest form of the single-precision value
    };
    // The prices are chosen so that a fixed format would fail. 1234567 needs seven significant
    // digits, 0.005 needs three decimals, and 49.9 widened to double precision would show extra
    // digits such as 49.900002.
    for (const auto& c : {Case{"12.345", "12.345"}, Case{"0.005", "0.005"}, Case{"0.1", "0.1"},
                          Case{"1234567", "1234567"}, Case{"49.9", "49.9"}, Case{"-2.5", "-2.5"}}) {
        SCOPED_TRACE(c.price);
        auto reply =
            call("/calculate_private_position",
                 std::string(R"({"order_nr":30004,"updates":[{"position":1,"private_price":)") + c.price + "}]}");
        EXPECT_EQ(reply.body, success_body("true"));
        // The statement itself is checked because the stored number no longer shows how it was
        // written. The expected text stops after EPreisBrutto=0 and its comma, so the remaining
        // assignments are not tested here.
        const std::string statement = std::string("SQL: UPDATE AuftragsPosition SET WirtZuzahlung=") + c.form +
                                      ", EWirtZuzahlung=" + c.form + ", WirtZuzahlungVorb=" + c.form +
                                      ", EWirtZuzahlungVorb=" + c.form + ",EPreisBrutto=0,";
        EXPECT_TRUE(service.wait_for_log(statement)) << statement;
        // The database converts the expected literal itself, so both sides are printed by the same
        // rules. For 1234567 a plain text comparison would fail, since a REAL reads back with a
        // decimal point.
        const std::string stored = scalar("SELECT CAST(" + std::string(c.form) + " AS REAL)");
        EXPECT_EQ(query_rows(service.database(),
                             "SELECT WirtZuzahlung, EWirtZuzahlung, WirtZuzahlungVorb, EWirtZuzahlungVorb FROM "
                             "Auftragsposition WHERE AuftragNr = 30004 AND AUPosition = 1"),
                  (Rows{{stored, stored, stored, stored}}));
    }
}

TEST_F(CalculatePrivatePosition, TotalsRoundedToCentsAsEverywhere) {
    // 2.675 alone: two decimals of the binary value would be 2.67; rounded to cents it is 2.68.
    execute("INSERT INTO auftrag (AuftragNr) VALUES (900)");
    // Gross equals net, so both VAT sums are 0, and the position has no rate. Class 'H' alone
    // places the amount in the reduced columns.
    execute(
        "INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, GPreisBrutto, GPreisNetto, MWSt_VH0) "
        "VALUES (900, 1, 1, 2.675, 2.675, 'H')");
    // No update: the totals are still recomputed.
    EXPECT_EQ(call("/calculate_private_position", R"({"order_nr":900,"updates":[]})").body, success_body("true"));
    // SumTZ and SumDB1 were NULL in the new order and are now 0.0, so this route writes those two
    // as well, unlike the co-payment route.
    EXPECT_EQ(totals(),
              (std::vector<std::string>{"2.68", "2.68", "0.0", "0.0", "2.68", "0.0", "2.68", "0.0", "0.0", "0.0"}));
}

TEST_F(CalculatePrivatePosition, RefusesAPriceBeyondSinglePrecision) {
    // All columns of all positions are kept for the comparison, so a stray write to a column not
    // named in this test is noticed too.
    const Rows before = query_rows(service.database(), "SELECT * FROM Auftragsposition WHERE AuftragNr = 30004");
    // The valid price for position 2 comes first in the list. A service that checked each price
    // only just before writing it would have changed position 2 by the time it reached 1e39, so
    // all prices have to be checked up front.
    auto reply =
        call("/calculate_private_position", R"({"order_nr":30004,"updates":[{"position":2,"private_price":10},)"
                                            R"({"position":1,"private_price":1e39}]})");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, failure_body("Ungültiger Privatpreis für Position 1"));
    EXPECT_EQ(query_rows(service.database(), "SELECT * FROM Auftragsposition WHERE AuftragNr = 30004"), before);
}

}  // namespace
}  // namespace tessaro::test
