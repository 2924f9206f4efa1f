// The money of an order: the ten sums of an aid order, the totals of private positions and the
// statutory co-payment, checked digit for digit in the form they are written into statements.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "handler/shared/order_money.hpp"
#include "handler/shared/order_sums_lock.hpp"

namespace tessaro::handler {
namespace {

using sql::shortest;
using Text = std::optional<std::string>;

// The whole text has to equal "V": lower case, a doubled letter, an empty text and NULL all count
// as not full.
TEST(OrderMoney, FullVatOnlyForCapitalV) {
    EXPECT_TRUE(full_vat(Text("V")));
    for (const Text& other : {Text("v"), Text("H"), Text("0"), Text(""), Text("VV"), Text(std::nullopt)})
        EXPECT_FALSE(full_vat(other)) << other.value_or("<null>");
}

// The ten sums as written: net, gross, VAT reduced, VAT full, net reduced, net full, gross
// reduced, gross full, rental net, rental gross.
std::vector<std::string> written(const RmOrderSums& s) {
    std::vector<std::string> out;
    // This order has to match the expected lists below. Comparing the shortest text instead of
    // floats with a tolerance checks the very digits that end up in SQL.
    for (float v : {s.net, s.gross, s.vat_reduced, s.vat_full, s.net_reduced, s.net_full, s.gross_reduced, s.gross_full,
                    s.net_rental, s.gross_rental})
        out.push_back(shortest(v));
    return out;
}

// Each position gives gross, net, VAT code and a fourth value, where 12 marks a rental. In the
// first case the rental adds 42.02 and 50 to the last two sums only, so net is 100 + 100 = 200,
// gross 119 + 107 = 226, and the VAT is gross less net: 7 reduced, 19 full. Fourth values of 0, 2
// and NULL all count as ordinary positions.
TEST(OrderMoney, AidOrderSums) {
    struct Case {
        const char* name;
        std::vector<RmSumsPosition> positions;
        std::vector<std::string> sums;
    };
    // Rounding comes after adding: 10.0049 + 0.0001 is 10.005 and becomes 10.01, though neither
    // price alone would give that cent. A NULL price leaves out only its own amount, so the rental
    // with a net of 5 and no gross still adds 5 to the rental net.
    const std::vector<Case> cases = {
        {"full, reduced and rental",
         {{119.0f, 100.0f, "V", 0}, {107.0f, 100.0f, "H", 2}, {50.0f, 42.02f, "V", 12}},
         {"200", "226", "7", "19", "100", "100", "107", "119", "42.02", "50"}},
        {"three equal positions: 50.399998 before rounding",
         {{19.99f, 16.80f, "V", 0}, {19.99f, 16.80f, "V", 0}, {19.99f, 16.80f, "V", 0}},
         {"50.4", "59.97", "0", "9.57", "0", "50.4", "0", "59.97", "0", "0"}},
        {"lower-case v, zero rate and NULL count as reduced",
         {{11.90f, 10.0f, "v", 0}, {10.0f, 10.0f, "0", 0}, {21.40f, 20.0f, std::nullopt, std::nullopt}},
         {"40", "43.3", "3.3", "0", "40", "0", "43.3", "0", "0", "0"}},
        {"10.005 rounds half away from zero",
         {{10.0049f, 8.4075f, "V", 0}, {0.0001f, 0.0001f, "V", 0}},
         {"8.41", "10.01", "0", "1.6", "0", "8.41", "0", "10.01", "0", "0"}},
        {"NULL prices add nothing",
         {{std::nullopt, std::nullopt, "V", 0}, {std::nullopt, 5.0f, "H", 12}},
         {"0", "0", "0", "0", "0", "0", "0", "0", "5", "0"}},
        {"no positions", {}, {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(rm_order_sums(c.positions)), c.sums);
    }
}

TEST(OrderMoney, AidOrderSumsStatement) {
    const auto sums = rm_order_sums({{119.0f, 100.0f, "V", 0}, {107.0f, 100.0f, "H", 2}, {50.0f, 42.02f, "V", 12}});
    // The text is compared as a whole, so column names, their order and the spacing are all fixed
    // here. Amounts stand in shortest form, 200 and not 200.00, unlike in the statement for
    // private positions.
    EXPECT_EQ(rm_order_sums_update(30001, sums).text,
              "UPDATE auftrag SET SumGNetto=200, SumGBrutto=226, SumMWSTHalb=7, SumMWSTVoll=19, "
              "SumGNettoMwStHalb=100, SumGNettoMwStVoll=100, SumGBruttoMwStHalb=107, SumGBruttoMwStVoll=119, "
              "SumGNettoIntFall=42.02, SumGBruttoIntFall=50 WHERE AuftragNr=30001");
}

TEST(OrderMoney, PrivateTotalsWithTwoDecimalsOfTheCents) {
    // A private position (all prices 0, DB1 kept) beside a reduced-rate one.
    const auto totals = private_totals({{0.0f, 0.0f, 0.0f, 20.0f, "V"}, {15.5f, 16.59f, 0.0f, 6.2f, "H"}});
    // The first two values of a position are net and gross, the fourth is DB1. The position
    // without prices still adds its DB1, 20 + 6.20 = 26.20, and the reduced VAT is 16.59 - 15.50 =
    // 1.09. Every amount carries two decimals, zeros included.
    EXPECT_EQ(private_totals_update(30004, totals).text,
              "UPDATE auftrag SET SumGNetto=15.50, SumGBrutto=16.59, SumTZ=0.00, SumDB1=26.20, SumMWSTHalb=1.09, "
              "SumMWSTVoll=0.00, SumGNettoMwstHalb=15.50, SumGNettoMwstVoll=0.00, SumGBruttoMwstHalb=16.59, "
              "SumGBruttoMwstVoll=0.00 WHERE AuftragNr=30004");
    // 2.675 is 2.67499995 in single precision: two decimals of the binary value would give 2.67,
    // cents rounded as everywhere else give 2.68.
    const auto alone = private_totals({{2.675f, 2.675f, std::nullopt, std::nullopt, "H"}});
    EXPECT_EQ(sql::two_decimals(alone.net), "2.68");
    EXPECT_EQ(sql::two_decimals(alone.gross_reduced), "2.68");
    // Net and gross are equal, so no VAT is left; the two NULL amounts of this position do not
    // disturb the other totals.
    EXPECT_EQ(sql::two_decimals(alone.vat_reduced), "0.00");
}

// A position write as its four amounts and main flag in shortest form.
std::string written(const CopaymentWrite& w) {
    // "1: 10 8.4 109 91.6 main" reads as position 1, co-payment 10 gross and 8.4 net, then 109
    // gross and 91.6 net left after it.
    return std::to_string(w.position) + ": " + shortest(w.copayment) + " " + shortest(w.copayment_net) + " " +
           shortest(w.gross_after) + " " + shortest(w.net_after) + (w.main ? " main" : "");
}

// The eight totals: net, gross, VAT reduced, VAT full, net reduced, net full, gross reduced, gross full.
std::string written(const CopaymentTotals& t) {
    std::string out;
    for (float v :
         {t.net, t.gross, t.vat_reduced, t.vat_full, t.net_reduced, t.net_full, t.gross_reduced, t.gross_full})
        out += (out.empty() ? "" : " ") + shortest(v);
    return out;
}

// A position holds its number, a bearing flag, gross, VAT rate and VAT code. The co-payment is a
// tenth of the gross of the bearing positions, at least 5 and at most 10, or 0 when none bears. It
// is booked whole on the first position, bearing or not; the others get 0. The totals are those
// after the co-payment.
TEST(OrderMoney, StatutoryCopayment) {
    struct Case {
        const char* name;
        std::vector<CopaymentPosition> positions;
        std::string amount;  // c before rounding
        std::vector<std::string> writes;
        std::string totals;
    };
    // In the first case 119 gives 11.9, capped to 10: position 1 keeps 109 gross, and dividing by
    // 1.19 gives 8.4 and 91.6 net. In the second only position 2 bears, 30 gives 3, raised to 5,
    // and position 1 pays it: 20 - 5 = 15. The amount is rounded before it is subtracted: 67.85 -
    // 6.79 = 61.06, where 6.785 would leave 61.065. Nothing limits it to the gross of the first
    // position, so 2 - 6 gives -4.
    const std::vector<Case> cases = {
        {"first worked example: 11.9 capped to 10",
         {{1, 1.0f, 119.0f, 19.0f, "V"}, {2, 0.0f, 53.5f, 7.0f, "H"}},
         "10",
         {"1: 10 8.4 109 91.6 main", "2: 0 0 53.5 50"},
         "141.6 162.5 3.5 17.4 50 91.6 53.5 109"},
        {"second worked example: 3 raised to 5, NULL rate gives 1.07",
         {{1, 0.0f, 20.0f, std::nullopt, "H"}, {2, 5.0f, 30.0f, 7.0f, "H"}},
         "5",
         {"1: 5 4.67 15 14.02 main", "2: 0 0 30 28.04"},
         "42.06 45 2.94 0 42.06 0 45 0"},
        {"base 80 gives 8",
         {{1, 1.0f, 80.0f, 7.0f, "H"}},
         "8",
         {"1: 8 7.48 72 67.29 main"},
         "67.29 72 4.71 0 67.29 0 72 0"},
        {"base 250 gives 10",
         {{1, 1.0f, 250.0f, 19.0f, "V"}},
         "10",
         {"1: 10 8.4 240 201.68 main"},
         "201.68 240 0 38.32 0 201.68 0 240"},
        {"no bearing position: 0, the first keeps its gross",
         {{1, std::nullopt, 119.0f, 19.0f, "V"}, {2, 0.0f, 10.7f, 7.0f, "H"}},
         "0",
         {"1: 0 0 119 100 main", "2: 0 0 10.7 10"},
         "110 129.7 0.7 19 10 100 10.7 119"},
        {"co-payment subtracted as booked: 6.785 booked 6.79, gross after 61.06",
         {{1, 1.0f, 67.85f, 19.0f, "V"}},
         "6.785",
         {"1: 6.79 5.71 61.06 51.31 main"},
         "51.31 61.06 0 9.75 0 51.31 0 61.06"},
        {"first position below c goes negative",
         {{1, 0.0f, 2.0f, 19.0f, "V"}, {2, 1.0f, 60.0f, 19.0f, "V"}},
         "6",
         {"1: 6 5.04 -4 -3.36 main", "2: 0 0 60 50.42"},
         "47.06 56 0 8.94 0 47.06 0 56"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Copayment result = statutory_copayment(c.positions);
        // The amount is checked before rounding to cents, the writes after it, so 6.785 here
        // stands beside 6.79 in the write.
        EXPECT_EQ(shortest(result.amount), c.amount);
        std::vector<std::string> writes;
        for (const auto& w : result.writes) writes.push_back(written(w));
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(written(result.totals), c.totals);
    }
}

TEST(OrderMoney, CopaymentStatements) {
    const auto result = statutory_copayment({{1, 1.0f, 119.0f, 19.0f, "V"}, {2, 0.0f, 53.5f, 7.0f, "H"}});
    // Stops the test before writes[0] is read from a list that may be empty.
    ASSERT_EQ(result.writes.size(), 2u);
    // The WHERE clause needs both the order and the position number, since the position alone
    // would match rows of other orders.
    EXPECT_EQ(copayment_position_update(30002, result.writes[0]).text,
              "UPDATE Auftragsposition SET Zuzahlung=10, ZuzahlungNetto=8.4, GPreisBruttoRabattZuZahl=109, "
              "GPreisNettoRabattZuZahl=91.6, ZuzahlungGruppeNr=1, ZuzahlungLfdNr=1, ZuzahlungBerech='M', "
              "ZuzahlungGruppeHauptKz=1 WHERE Auftragsposition.AuftragNr = 30002 AND Auftragsposition.AUPosition = 1");
    EXPECT_EQ(copayment_totals_update(30002, result.totals).text,
              "UPDATE auftrag SET SumGNetto=141.6, SumGBrutto=162.5, SumMWSTHalb=3.5, SumMWSTVoll=17.4, "
              "SumGNettoMwStHalb=50, SumGNettoMwStVoll=91.6, SumGBruttoMwStHalb=53.5, SumGBruttoMwStVoll=109 "
              "WHERE AuftragNr=30002");
    // No positions: no writes, all eight totals 0.
    const auto empty = statutory_copayment({});
    // An order without positions has no first position to book on, so nothing is written, but its
    // totals are still set to 0.
    EXPECT_TRUE(empty.writes.empty());
    EXPECT_EQ(written(empty.totals), "0 0 0 0 0 0 0 0");
}

// copayment_position_update() writes to this same table, so a constant naming another one would no
// longer cover the rows it changes.
TEST(OrderMoney, TheSumsAreLockedWhereTheyAreReadFrom) {
    // Every route that rewrites an order's sums locks the table its positions are read from.
    EXPECT_EQ(sql::table_name(order_sums_table), "Auftragsposition");
}

}  // namespace
}  // namespace tessaro::handler
