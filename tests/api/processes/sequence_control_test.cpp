// /get_sequence_control and /get_process_control_from_sequence on the sample tree: entries 1 and 7
// without parent, 2 to 5 below 1, 8 below 7; 6 is a shop sale, 7's shop-sale flag is NULL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using SequenceControl = SandboxRoutes;

// Builds the JSON text of one listed entry, with its members in the order the expected replies
// use. Apart from the number, the values come in as text and go in as they stand: "13" gives the
// number 13, "null" gives a JSON null. The description gets its quotes here but no escaping, so it
// must not hold a quote or a backslash.
std::string entry(unsigned number, const std::string& description, const std::string& parent,
                  const std::string& control, const std::string& process_control, const std::string& shop_sales) {
    return R"({"sequence_control_number":)" + std::to_string(number) + R"(,"description":")" + description +
           R"(","parent_number":)" + parent + R"(,"process_control_number":)" + control +
           R"(,"process_control_number2":)" + process_control + R"(,"shop_sales":)" + shop_sales + "}";
}

TEST_F(SequenceControl, ListsTheTreeByParentThenNumber) {
    // Entries without parent come first, then the children of 1, then that of 7, by number within
    // each group: 1, 7, 2, 3, 4, 5, 8. Entry 6 is left out as a shop sale, while 7 stays in
    // although its flag is NULL.
    const std::string all = "[" + entry(1, "Hilfsmittelversorgung", "null", "null", "null", "false") + "," +
                            entry(7, "Reparaturen", "null", "13", "null", "null") + "," +
                            entry(2, "Rollstuhlversorgung", "1", "null", "1", "false") + "," +
                            entry(3, "Rollator Kauf", "1", "10", "null", "false") + "," +
                            entry(4, "Pflegebett Miete", "1", "12", "2", "false") + "," +
                            entry(5, "Pflegehilfsmittel", "1", "null", "2", "false") + "," +
                            entry(8, "Reparatur Rollstuhl", "7", "13", "null", "false") + "]";
    // Asking for one number keeps the shop-sale filter, so 6 is answered like the unknown 99:
    // status 200 with an empty array.
    check("/get_sequence_control",
          {{"every entry but shop sales", "{}", 200, success_body(all)},
           {"number null", R"({"sequence_control_number":null})", 200, success_body(all)},
           {"one entry", R"({"sequence_control_number":3})", 200,
            success_body("[" + entry(3, "Rollator Kauf", "1", "10", "null", "false") + "]")},
           {"shop-sale flag NULL", R"({"sequence_control_number":7})", 200,
            success_body("[" + entry(7, "Reparaturen", "null", "13", "null", "null") + "]")},
           {"shop sale", R"({"sequence_control_number":6})", 200, success_body("[]")},
           {"no such entry", R"({"sequence_control_number":99})", 200, success_body("[]")},
           {"not an object", "\"x\"", 400,
            failure_body(R"(invalid type: string \"x\", expected struct SequenceControlRequest at line 1 column 3)")},
           {"empty body", "", 400, failure_body("EOF while parsing a value at line 1 column 0")}});
}

TEST_F(SequenceControl, ResolvesTheProcessControlNumber) {
    const auto body = [](unsigned number, unsigned kt_nr) {
        return R"({"sequence_control_number":)" + std::to_string(number) + R"(,"kt_nr":)" + std::to_string(kt_nr) + "}";
    };
    // Entry 7 ends here despite its own number 13: unlike the listing, this route does not accept
    // a NULL shop-sale flag.
    const std::string not_found = failure_body("Ablaufsteuerung nicht gefunden");
    // An entry's own number comes first: entry 4 gives 12 for payer group 3 though it also names
    // process control 2. Without one, process control and payer group pick the number, so entry 2
    // gives 10 for group 1 and 12 for group 2. A lookup that yields no number is still a success,
    // with null.
    check("/get_process_control_from_sequence",
          {{"own number", body(3, 1), 200, success_body("10")},
           {"own number before the process control", body(4, 3), 200, success_body("12")},
           {"process control, payer group 1", body(2, 1), 200, success_body("10")},
           {"process control, payer group 2", body(2, 2), 200, success_body("12")},
           {"process control, no position for the payer group", body(2, 3), 200, success_body("null")},
           {"process control position without number", body(5, 2), 200, success_body("null")},
           {"neither number", body(1, 1), 500, failure_body("Weder VOSteuerNr noch ProzessSteuerNr vorhanden")},
           {"shop sale", body(6, 1), 500, not_found},
           {"shop-sale flag NULL", body(7, 1), 500, not_found},
           {"no such entry", body(99, 1), 500, not_found},
           {"missing payer group", R"({"sequence_control_number":3})", 400,
            failure_body("missing field `kt_nr` at line 1 column 29")}});
}

using SequenceControlOrder = FreshSandbox;

TEST_F(SequenceControlOrder, SiblingsFollowTheirNumbersNotTheStoredOrder) {
    // Entry 2 stored again after its siblings 3 to 5.
    execute(
        "DELETE FROM AblaufSteuer WHERE AblaufSteuerNr = 2; INSERT INTO AblaufSteuer VALUES (2, "
        "'Rollstuhlversorgung', 1, NULL, 1, 0)");
    auto reply = call("/get_sequence_control", "{}");
    // In stored order 2 would come after 5; sorted by number it leads the children of 1 again.
    EXPECT_EQ(numbers_of("sequence_control_number", reply.body), (std::vector<unsigned long>{1, 7, 2, 3, 4, 5, 8}));
}

}  // namespace
}  // namespace tessaro::test
