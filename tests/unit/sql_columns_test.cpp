// Columns paired with their values: the SET lists and INSERT lists written as the statements send
// them, and the parameters bound in the order of their placeholders.
#include <gtest/gtest.h>

#include "sql/columns.hpp"

namespace tessaro::sql {
namespace {

// Builds column lists and conditions through chained calls, then compares the finished SQL text
// and the bound parameters with exact expectations. Present numbers appear as digits in the text,
// while strings become a question mark and go into the parameter vector, so call order fixes both
// column order and parameter order. The two empty optionals stand for absent values, whose
// treatment depends on the Absent mode given to the constructor.
const std::optional<std::string> none_text;
const std::optional<std::uint32_t> none_number;

TEST(Columns, SetListsLeaveOutWhatIsAbsent) {
    Columns set;
    set.text("NAME2", "Neu").text("NAME3", none_text).number("KKNR", 2u).number("VerordnerNr", none_number);
    // An explicit nullptr passed to bound still yields a placeholder and a null parameter, unlike
    // an empty optional, which drops its column here.
    set.written("EkNetto", "12.5").bound("iban", nullptr);
    ASSERT_FALSE(set.empty());
    const Statement update = std::move(set).update("Kunden", "KundenNr = 10001");
    EXPECT_EQ(update.text, "UPDATE Kunden SET NAME2 = ?, KKNR = 2, EkNetto = 12.5, iban = ? WHERE KundenNr = 10001");
    EXPECT_EQ(update.params, (std::vector<Param>{std::string("Neu"), nullptr}));

    Columns tight(Absent::left_out, "=");
    // The "=" separator shapes only the assignments; the condition handed to update is copied as
    // it stands.
    tight.number("AuftragNr", 30006u).text("Bemerkung", "x");
    EXPECT_EQ(std::move(tight).update("AuftragPosWW", "Id=1").text,
              "UPDATE AuftragPosWW SET AuftragNr=30006, Bemerkung=? WHERE Id=1");

    Columns nothing;
    nothing.text("NAME2", none_text).number("KKNR", none_number);
    // Columns left out don't count, so two calls with absent values still leave the list empty.
    EXPECT_TRUE(nothing.empty());
}

TEST(Columns, InsertListsWriteOrBindNullForWhatIsAbsent) {
    Columns written(Absent::null_written);
    written.number("RehaNr", 4702u).number("STKTage", none_number).text("Vorschlag", none_text);
    written.text("Bemerkung", "x");
    const Statement insert = std::move(written).insert("RehaSTK");
    EXPECT_EQ(insert.text, "INSERT INTO RehaSTK (RehaNr, STKTage, Vorschlag, Bemerkung) VALUES (4702, NULL, NULL, ?)");
    EXPECT_EQ(insert.params, (std::vector<Param>{std::string("x")}));

    Columns bound(Absent::null_bound);
    // In this mode an absent number takes a placeholder and a nullptr parameter, although a
    // present one would be written as digits.
    bound.bound("KundenNr", std::int64_t{10093}).text("NAME1", none_text).number("KKNR", none_number);
    const Statement row = std::move(bound).insert("Kunden");
    EXPECT_EQ(row.text, "INSERT INTO Kunden (KundenNr, NAME1, KKNR) VALUES (?, ?, ?)");
    EXPECT_EQ(row.params, (std::vector<Param>{std::int64_t{10093}, nullptr, nullptr}));
}

TEST(Columns, FlagsAndListsOfTheirOwnSpelling) {
    Columns set(Absent::null_written, "=");
    // joined_by changes only the separator before the next column: EPreisBrutto follows a bare
    // comma, EPreisNetto a comma and space again.
    set.written("WirtZuzahlung", "49.9").joined_by(",").count("EPreisBrutto", 0).count("EPreisNetto", 0);
    set.joined_by(",").flag("Kz", true).flag("Alt", false).number("Art", none_number);
    EXPECT_EQ(std::move(set).update("AuftragsPosition", "AuftragNr=1").text,
              "UPDATE AuftragsPosition SET WirtZuzahlung=49.9,EPreisBrutto=0, EPreisNetto=0,Kz=1, Alt=0, Art=NULL "
              "WHERE AuftragNr=1");
}

TEST(Where, ComparisonsBoundAndNoWhereWithoutConditions) {
    Where where;
    where.number("v.KlassifizierungId", 7).bound("v.Datum", " >= ", "2024-01-01").bound("k.NAME1", " LIKE ", "M%");
    const Statement select = where.statement_if_any("SELECT v.VorgangNr FROM Vorgang v");
    EXPECT_EQ(select.text,
              "SELECT v.VorgangNr FROM Vorgang v WHERE v.KlassifizierungId = 7 AND v.Datum >= ? AND k.NAME1 LIKE ?");
    EXPECT_EQ(select.params, (std::vector<Param>{std::string("2024-01-01"), std::string("M%")}));
    // Without conditions the statement comes back unchanged, with no dangling WHERE.
    EXPECT_EQ(Where().statement_if_any("SELECT v.VorgangNr FROM Vorgang v").text, "SELECT v.VorgangNr FROM Vorgang v");
}

}  // namespace
}  // namespace tessaro::sql
