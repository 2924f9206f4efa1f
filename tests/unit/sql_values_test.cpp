// The value helpers: column texts to values, values to statement parts, rows onto records.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <regex>

#include "sql/sql.hpp"

namespace tessaro::sql {
namespace {

TEST(Values, ToNumberIsExact) {
    // An expected nullopt stands for an error. One leading plus and leading zeros are accepted; a
    // minus is refused even before 0, and so are blanks, fractions, exponents and digits outside
    // ASCII. 4294967295 is the largest 32-bit value, and the next one must fail instead of
    // wrapping round to 0.
    const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
        {"0", 0u},
        {"12", 12u},
        {"+12", 12u},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"+4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
        {"0x10", std::nullopt},
        {"١", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // The string_view selects the overload for a text that is present; the one for Value
        // returns an optional inside the result, because a column may be NULL.
        const auto number = to_number(std::string_view(text));
        if (expected) {
            ASSERT_TRUE(number) << text;
            EXPECT_EQ(*number, *expected) << text;
        } else {
            ASSERT_FALSE(number) << text;
            // The message quotes the refused text unchanged, including its blanks.
            EXPECT_EQ(number.error().text, "Ungültige Zahl: \"" + text + "\"");
            EXPECT_EQ(number.error().status, 500u);
        }
    }
}

TEST(Values, ToFractionReadsSinglePrecision) {
    // Unlike to_number this accepts a minus, an exponent and a point at either end, but no decimal
    // comma. 16777217 is 2^24 + 1, which a float cannot hold.
    const std::pair<std::string, std::optional<float>> cases[] = {
        {"12.50", 12.5f},
        {"+1.5", 1.5f},
        {"-1.5", -1.5f},
        {"0", 0.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e3", 1000.0f},
        {"0.1", 0.1f},
        {"19.99", 19.99f},
        {"16777217", 16777216.0f},  // nearest float
        // FreeTDS's texts of the business database's MONEY and FLOAT columns
        {"12.5000", 12.5f},
        {"8.4000000000000004", 8.4f},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1,5", std::nullopt},
        {"abc", std::nullopt},
        {"1.5x", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto number = to_fraction(std::string_view(text));
        if (expected) {
            ASSERT_TRUE(number) << text;
            // Compared without a tolerance: the result must be the very float nearest to the text,
            // as the literals are.
            EXPECT_EQ(*number, *expected) << text;
        } else {
            ASSERT_FALSE(number) << text;
            EXPECT_EQ(number.error().text, "Ungültige Zahl: \"" + text + "\"");
        }
    }
    // -0 and 0 compare equal, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(*to_fraction(std::string_view("-0"))));
}

// The text is read as a number and then compared with 1, which is why "+1" and "01" are true and
// "2" is false rather than an error.
TEST(Values, ToFlagIsOneOnly) {
    EXPECT_EQ(to_flag(std::string_view("1")), true);
    EXPECT_EQ(to_flag(std::string_view("+1")), true);
    EXPECT_EQ(to_flag(std::string_view("0")), false);
    EXPECT_EQ(to_flag(std::string_view("2")), false);
    EXPECT_EQ(to_flag(std::string_view("01")), true);
    // This checks that the result holds no value; a valid false would pass as true here, as the
    // result converts to whether it succeeded.
    EXPECT_FALSE(to_flag(std::string_view("true")));
    EXPECT_FALSE(to_flag(std::string_view("-1")));
}

TEST(Values, NullGivesNoValue) {
    const Value null;
    // Two layers: the star opens the successful result, and the optional inside is empty. NULL is
    // therefore not an error.
    EXPECT_EQ(*to_number(null), std::nullopt);
    EXPECT_EQ(*to_fraction(null), std::nullopt);
    EXPECT_EQ(*to_flag(null), std::nullopt);
    EXPECT_EQ(*to_number(Value("5")), 5u);
    EXPECT_EQ(*to_flag(Value("1")), true);
    EXPECT_EQ(*to_fraction(Value("2.25")), 2.25f);
    // An empty text is not NULL and fails like any other text that is no number.
    EXPECT_FALSE(to_number(Value("")));
}

TEST(Values, OptionalParams) {
    EXPECT_EQ(optional_param(std::optional<std::string>()), Param(nullptr));
    // An empty string remains a string parameter and must not turn into NULL.
    EXPECT_EQ(optional_param(std::optional<std::string>("")), Param(std::string()));
    EXPECT_EQ(optional_param(std::optional<std::uint32_t>()), Param(nullptr));
    // The unsigned value is widened to 64 bits; in a signed 32-bit parameter 4294967295 would
    // become -1.
    EXPECT_EQ(optional_param(std::optional<std::uint32_t>(4294967295u)), Param(std::int64_t{4294967295}));
}

TEST(Values, NowTextIsUtc) {
    // The clock is read before and after the call, so the test holds even when the second changes
    // in between.
    const std::time_t before = std::time(nullptr);
    const std::string text = now_text();
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << text;
    // Zeroed first, because strptime fills only the fields its format names.
    std::tm parts{};
    ASSERT_NE(strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts), nullptr);
    // timegm takes the fields as UTC, where mktime would apply the local zone; a local time in the
    // text would thus fall outside the bounds on a machine with an offset.
    const std::time_t back = timegm(&parts);
    EXPECT_GE(back, before);
    EXPECT_LE(back, after);
}

TEST(Values, ShortestIsPlainAndRoundTrips) {
    // The text has the fewest digits that still lead back to the same float, written without an
    // exponent at any size. 0.3f * 3.0f is not the float nearest to 0.9, so it needs all of
    // 0.90000004.
    const std::pair<float, std::string> cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {-1.5f, "-1.5"},
        {0.1f, "0.1"},
        {19.99f, "19.99"},
        {12.5f, "12.5"},
        {100.0f, "100"},
        {1e-7f, "0.0000001"},
        {1.5e-5f, "0.000015"},
        {123456.79f, "123456.79"},
        {16777216.0f, "16777216"},
        {1e20f, "100000000000000000000"},
        {3.4028235e38f, "340282350000000000000000000000000000000"},
        {1.4e-45f, "0.000000000000000000000000000000000000000000001"},
        {0.3f * 3.0f, "0.90000004"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(shortest(value), text);
        // The two zeros compare equal, so reading "-0" back would prove nothing about its sign.
        if (text != "-0") {
            EXPECT_EQ(*to_fraction(std::string_view(text)), value) << text;
        }
    }
    EXPECT_EQ(shortest(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(shortest(std::numeric_limits<float>::quiet_NaN()), "NaN");
}

TEST(Values, TwoDecimalsRoundsTheExactValueTiesToEven) {
    // What counts is the float's exact binary value, not the decimal it was written as. True ties
    // go to the even digit: 0.125 gives 0.12, 0.375 gives 0.38, and 1234567.9f is really
    // 1234567.875 and gives .88.
    const std::pair<float, std::string> cases[] = {
        {0.0f, "0.00"},    {-0.0f, "-0.00"},           {1.0f, "1.00"}, {12.5f, "12.50"}, {0.125f, "0.12"},
        {0.375f, "0.38"},  {-0.125f, "-0.12"},         {2.5f, "2.50"}, {1.005f, "1.00"},  // 1.00499999523...
        {2.675f, "2.67"},                                                                 // 2.67499995231...
        {0.615f, "0.62"},                                                                 // 0.61500000954...
        {19.99f, "19.99"}, {1234567.9f, "1234567.88"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(two_decimals(value), text) << shortest(value);
}

TEST(Values, RoundCentsInSinglePrecision) {
    // Unlike two_decimals, ties go away from zero, and they are judged after the multiplication by
    // 100 in single precision: 0.125 becomes 12.5, then 13, then 0.13, where two_decimals gives
    // 0.12.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {0.125f, 0.13f},
        {-0.125f, -0.13f},
        {0.124f, 0.12f},
        {2.675f, 2.68f},  // 2.675f * 100 rounds to 267.5 in single precision
        {1.005f, 1.01f},
        {19.994f, 19.99f},
        {19.995f, 20.0f},
        {-2.5f, -2.5f},
        {0.005f, 0.01f},
        {0.0049f, 0.0f},
        {10.005f, 10.01f},
        {-0.005f, -0.01f},
        // From |x * 100| = 2^24 on the amount is kept (rounding there turned 200000.03 into 200000.05).
        {200000.03f, 200000.03f},
        {-200000.03f, -200000.03f},
        {167772.16f, 167772.16f},
        {1e30f, 1e30f},
    };
    for (const auto& [value, rounded] : cases) EXPECT_EQ(round_cents(value), rounded) << shortest(value);
    // 200000.03 * 100 is about 20000003, above 2^24 = 16777216, where neighbouring floats are
    // already 2 apart and cents can no longer be rounded reliably.
    EXPECT_EQ(shortest(round_cents(200000.03f)), "200000.03");
    // Infinity falls under the same rule and comes back unchanged.
    EXPECT_TRUE(std::isinf(round_cents(std::numeric_limits<float>::infinity())));
}

// Text, number, flag and fraction, each once as optional and once plain, so that one row exercises
// every conversion.
struct EveryKind {
    std::optional<std::string> note;
    std::string name;
    std::optional<std::uint32_t> count;
    std::uint32_t number;
    std::optional<bool> maybe;
    bool active;
    std::optional<float> discount;
    float price;
};
// The order in this list is the order of the columns; a row is matched by position, not by column
// name.
TESSARO_RECORD(EveryKind, (note, name, count, number, maybe, active, discount, price))

TEST(RowTo, MapsEachMemberByItsType) {
    auto record = row_to<EveryKind>({"n", "Müller", "3", "+17", "0", "1", "0.5", "19.99"});
    ASSERT_TRUE(record) << record.error().text;
    EXPECT_EQ(record->note, "n");
    EXPECT_EQ(record->name, "Müller");
    EXPECT_EQ(record->count, 3u);
    EXPECT_EQ(record->number, 17u);
    EXPECT_EQ(record->maybe, false);
    EXPECT_TRUE(record->active);
    EXPECT_EQ(record->discount, 0.5f);
    EXPECT_EQ(record->price, 19.99f);
}

TEST(RowTo, NullGivesNulloptOrTheEmptyValue) {
    const Value null;
    // For a plain member NULL becomes "", 0, false or 0.0 without an error, so a caller who must
    // tell NULL from 0 needs the optional kind.
    auto record = row_to<EveryKind>({null, null, null, null, null, null, null, null});
    ASSERT_TRUE(record) << record.error().text;
    EXPECT_EQ(record->note, std::nullopt);
    EXPECT_EQ(record->name, "");
    EXPECT_EQ(record->count, std::nullopt);
    EXPECT_EQ(record->number, 0u);
    EXPECT_EQ(record->maybe, std::nullopt);
    EXPECT_FALSE(record->active);
    EXPECT_EQ(record->discount, std::nullopt);
    EXPECT_EQ(record->price, 0.0f);
}

TEST(RowTo, ColumnCountMustMatchUnlessExtraColumnsAreAllowed) {
    const Row exact = {"n", "name", "3", "4", "0", "1", "0.5", "1"};
    // Nine columns for eight members.
    Row longer = exact;
    longer.push_back("extra");
    struct Case {
        const char* name;
        Row row;
        bool allow_extra;
        std::string error;  // empty: maps
    };
    // Allowing extra columns excuses only a surplus. Missing columns fail either way, since a
    // member would be left without a source.
    const std::vector<Case> cases = {
        {"exact", exact, false, ""},
        {"exact, extra allowed", exact, true, ""},
        {"one too many", longer, false, "Zu viele Spalten: 9 statt 8"},
        {"one too many, extra allowed", longer, true, ""},
        {"too few", {"n", "name", "3"}, false, "Zu wenige Spalten: 3 statt 8"},
        {"too few, extra allowed", {"n", "name", "3"}, true, "Zu wenige Spalten: 3 statt 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = c.allow_extra ? row_to<EveryKind>(c.row, extra_columns_allowed) : row_to<EveryKind>(c.row);
        if (c.error.empty()) {
            ASSERT_TRUE(record) << record.error().text;
            // The fourth column still lands in number, so a surplus column at the end shifts
            // nothing.
            EXPECT_EQ(record->number, 4u);
        } else {
            ASSERT_FALSE(record);
            EXPECT_EQ(record.error().text, c.error);
        }
    }
}

TEST(RowsTo, EveryRowInOrderOrTheFirstFailure) {
    auto records =
        rows_to<EveryKind>({{"a", "x", "1", "1", "0", "1", "0", "1"}, {"b", "y", "2", "2", "0", "1", "0", "1"}});
    ASSERT_TRUE(records) << records.error().text;
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[1].note, "b");
    // No rows is a success with an empty list.
    EXPECT_TRUE(rows_to<EveryKind>({})->empty());
    auto failed =
        rows_to<EveryKind>({{"a", "x", "1", "1", "0", "1", "0", "1"}, {"b", "y", "2", "-2", "0", "1", "0", "1"}});
    // The first row is valid, yet the caller gets only the error of the second: there is no
    // partial result.
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "Ungültige Zahl: \"-2\"");
}

TEST(RowTo, Failures) {
    // "12.5" would do for a fraction, but the fourth column belongs to a whole number and is not
    // cut down to 12.
    auto bad_number = row_to<EveryKind>({"n", "name", "3", "12.5", "0", "1", "0.5", "1"});
    ASSERT_FALSE(bad_number);
    EXPECT_EQ(bad_number.error().text, "Ungültige Zahl: \"12.5\"");
    auto bad_fraction = row_to<EveryKind>({"n", "name", "3", "4", "0", "1", "0.5", "zwölf"});
    ASSERT_FALSE(bad_fraction);
    EXPECT_EQ(bad_fraction.error().text, "Ungültige Zahl: \"zwölf\"");
}

TEST(ConnectionString, TheTwoForms) {
    ApiConfig config;
    config.db_driver_name = "Adaptive Server Enterprise";
    config.db_ip = "localhost";
    config.db_port = "5000";
    config.db_name = "tarvo97";
    config.db_user = "sa";
    config.db_pw = "";
    // The common form, with server and port as separate entries; it applies to every driver name
    // here but one.
    EXPECT_EQ(connection_string(config),
              "Driver={Adaptive Server Enterprise};Server=localhost;Port=5000;Database=tarvo97;Uid=sa;Pwd=;");

    // This name selects the other form: host and port joined in NetworkAddress, Db instead of
    // Database, and a fixed character set at the end.
    config.db_driver_name = "Sybase ASE ODBC Driver";
    config.db_ip = "10.0.0.5";
    config.db_pw = "p w;";
    EXPECT_EQ(connection_string(config),
              "Driver={Sybase ASE ODBC Driver};NetworkAddress=10.0.0.5,5000;Db=tarvo97;Uid=sa;Pwd=p w;;Charset=iso_1;");

    // The name is compared with its case, so the lower-case spelling gets the common form again.
    config.db_driver_name = "sybase ase odbc driver";
    EXPECT_EQ(connection_string(config),
              "Driver={sybase ase odbc driver};Server=10.0.0.5;Port=5000;Database=tarvo97;Uid=sa;Pwd=p w;;");

    // A driver name that is not set yields empty braces instead of an error; the failure is left
    // to the connection attempt.
    config.db_driver_name = std::nullopt;
    config.db_user = "";
    EXPECT_EQ(connection_string(config), "Driver={};Server=10.0.0.5;Port=5000;Database=tarvo97;Uid=;Pwd=p w;;");
}

}  // namespace
}  // namespace tessaro::sql
