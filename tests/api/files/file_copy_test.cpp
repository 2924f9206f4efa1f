// /files/copy: copy and move of stored documents on a fresh database with real files.
#include <filesystem>
#include <string>
#include <vector>

#include "document_fixture.hpp"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

// The sandbox database brings the ten document rows but no files; this class adds files that match
// them.
class FileCopy : public DocumentStore {
protected:
    void SetUp() override {
        // The sample documents 12001 to 12010 with their files (directory names).
        const std::vector<std::pair<int, std::string>> samples = {
            {1, "Verordnung.pdf"},       {2, "Foto Badezimmer.jpg"}, {3, "Angebot.pdf"},
            {4, "Reparaturbericht.pdf"}, {5, "Lieferschein.pdf"},    {7, "Befund"},
        };
        // Each content names its own number ("Inhalt 12003"), so a copied file tells which
        // document it came from. 12006 deliberately has none, which NothingToCopy relies on.
        for (const auto& [n, name] : samples) {
            fs::create_directories(documents() / "stammdat/12" / std::to_string(n));
            write_file(documents() / "stammdat/12" / std::to_string(n) / name, "Inhalt " + std::to_string(12000 + n));
        }
    }
    // All columns of a document but its date in one text. The date of a new row comes from the
    // clock and could not be compared with a fixed value.
    std::string row(unsigned long number) const {
        return scalar(
            "SELECT Kennung || '|' || IntNr || '|' || MitarbeiterNr || '|' || Dateiname || '|' || Beschreibung || "
            "'|' || SaveDateiname FROM StammdatenDateien WHERE StammDatenDateiNr = " +
            std::to_string(number));
    }
};

TEST_F(FileCopy, CopyKeepsTheSourceAndTakesItsValues) {
    // With an empty new_file the copy takes over every value of the source except three: the
    // number, the save name built from it, and the date.
    auto reply = call("/files/copy", R"({"filter":{"file_nr":12001},"copy":true,"new_file":{}})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("12011"));
    EXPECT_EQ(row(12011), "KUN|10001|1|Verordnung.pdf|Verordnung Dr. Becker|12011.pdf");
    EXPECT_NE(scalar("SELECT Datum FROM StammdatenDateien WHERE StammDatenDateiNr = 12011"), "2024-01-15 09:20:00");
    EXPECT_EQ(read_file(documents() / "stammdat/12/11/Verordnung.pdf"), "Inhalt 12001");
    EXPECT_EQ(read_file(documents() / "stammdat/12/1/Verordnung.pdf"), "Inhalt 12001");
    EXPECT_EQ(row(12001), "KUN|10001|1|Verordnung.pdf|Verordnung Dr. Becker|12001.pdf");
}

TEST_F(FileCopy, CopyToAnotherOwnerNameAndExtension) {
    // A customer document re-filed under process 7 as a JPEG: the save name follows the new name.
    auto reply = call("/files/copy", R"({"filter":{"file_nr":12001},"copy":true,)"
                                     R"("new_file":{"identifier":"VOR","int_nr":7,"filename":"scan.jpg"}})");
    EXPECT_EQ(reply.body, success_body("12011"));
    EXPECT_EQ(row(12011), "VOR|7|1|scan.jpg|Verordnung Dr. Becker|12011.jpg");
    EXPECT_EQ(read_file(documents() / "stammdat/12/11/scan.jpg"), "Inhalt 12001");
    // In short-name mode the copy lies under its number.
    set_naming(1);
    reply = call("/files/copy", R"({"filter":{"file_nr":12007},"copy":true,)"
                                R"("new_file":{"employee_number":9,"description":"Kopie"}})");
    EXPECT_EQ(reply.body, success_body("12012"));
    // Members given in new_file replace the source's values and the rest is kept. "Befund" has no
    // point, so the whole name serves as the extension.
    EXPECT_EQ(row(12012), "KUN|10002|9|Befund|Kopie|12012.Befund");
    EXPECT_EQ(read_file(documents() / "stammdat/12/12012.Befund"), "Inhalt 12007");
}

TEST_F(FileCopy, FilterMembersAreAlternativesAndTheLowestNumberIsTaken) {
    struct Case {
        const char* name;
        std::string filter;
        std::string copied;  // file content of the source
    };
    // Members are joined with OR. The quote case shows that values are not pasted into the SQL: no
    // document has that filename, so file_nr picks 12002; if the quote ended the value, the
    // condition would hold for every row and the lowest, 12001, would be copied.
    const std::vector<Case> cases = {
        // KUN rows and rows of IntNr 20005 (12004): the lowest is 12001.
        {"kind or owner", R"({"identifier":"KUN","int_nr":20005})", "Inhalt 12001"},
        {"owner only", R"({"int_nr":20005})", "Inhalt 12004"},
        {"employee", R"({"employee_number":3})", "Inhalt 12004"},
        {"name as a parameter", R"({"filename":"Befund"})", "Inhalt 12007"},
        {"save name", R"({"save_filename":"12005.pdf"})", "Inhalt 12005"},
        {"date", R"({"date":"2024-01-16 11:00:00"})", "Inhalt 12002"},
        {"description", R"({"description":"Angebot Rollstuhl"})", "Inhalt 12003"},
        {"null members are no condition", R"({"file_nr":null,"filename":"Angebot.pdf"})", "Inhalt 12003"},
        {"quote stays inside the value", R"({"filename":"x' OR '1'='1","file_nr":12002})", "Inhalt 12002"},
    };
    // Every case adds a row, so the expected number grows by one. The copies match later filters
    // as well, but their numbers are higher than the originals', so the source stays the same.
    unsigned long next = 12011;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/files/copy", R"({"filter":)" + c.filter + R"(,"copy":true,"new_file":{}})");
        ASSERT_EQ(reply.body, success_body(std::to_string(next))) << reply.body;
        const auto placed = files_below(documents() / "stammdat/12" / std::to_string(next % 1000));
        // The copy's name differs from case to case, so the file is taken from the listing. ASSERT
        // guards the use of begin() on an empty set.
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(read_file(documents() / "stammdat/12" / std::to_string(next % 1000) / *placed.begin()), c.copied);
        ++next;
    }
}

TEST_F(FileCopy, NothingToCopy) {
    const std::string nothing = success_body("false");
    // A source that cannot be found is no error: status 200 with false as data. An empty filter
    // leaves no condition and ends in a database error, so it does not match every document. The
    // cases ending in true give just the start of the expected body.
    check_cases(service, "/files/copy",
                {
                    {"no row matches", R"({"filter":{"file_nr":99999},"copy":true,"new_file":{}})", 200, nothing},
                    {"the source file is not in the store",
                     R"({"filter":{"file_nr":12006},"copy":false,"new_file":{}})", 200, nothing},
                    {"empty filter", R"({"filter":{},"copy":true,"new_file":{}})", 500,
                     R"({"success":false,"message":"State: )", true},
                    {"refused new name", R"({"filter":{"file_nr":12001},"copy":true,"new_file":{"filename":"../x"}})",
                     400, failure_body("Ungültiger Dateiname")},
                    {"filter missing", R"({"copy":true,"new_file":{}})", 400,
                     R"({"success":false,"message":"missing field `filter`)", true},
                });
    EXPECT_EQ(row_count(), "10");
    // The request for 12006 was a move, so its row shows that a move without a source file deletes
    // nothing.
    EXPECT_EQ(row(12006), "RMV|4701|3|STK-Protokoll 2024.pdf|Sicherheitstechnische Kontrolle|12006.pdf");
}

TEST_F(FileCopy, MoveTakesRowAndFileAlong) {
    // A move also assigns a new number: 12003 becomes 12011, and the old number no longer exists
    // afterwards. The kind VOR is kept because new_file names int_nr alone.
    auto reply = call("/files/copy", R"({"filter":{"file_nr":12003},"copy":false,"new_file":{"int_nr":20002}})");
    EXPECT_EQ(reply.body, success_body("12011"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StammdatenDateien WHERE StammDatenDateiNr = 12003"), "0");
    EXPECT_FALSE(fs::exists(documents() / "stammdat/12/3/Angebot.pdf"));
    EXPECT_EQ(row(12011), "VOR|20002|1|Angebot.pdf|Angebot Rollstuhl|12011.pdf");
    EXPECT_EQ(read_file(documents() / "stammdat/12/11/Angebot.pdf"), "Inhalt 12003");
    EXPECT_EQ(call("/files/download", "12011").body, success_body("\"" + to_base64("Inhalt 12003") + "\""));
}

TEST_F(FileCopy, BlockedTargetLeavesTheSourceAsItWas) {
    // A directory where the new file should go.
    fs::create_directories(documents() / "stammdat/12/11/Angebot.pdf/inhalt");
    // Each failed attempt gives its number back, so the second pass aims at 12011 and the same
    // blocking directory again. The move matters most here: it may remove the source only once the
    // new file is in place.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        auto reply = call("/files/copy", std::string(R"({"filter":{"file_nr":12003},"copy":)") +
                                             (copy ? "true" : "false") + R"(,"new_file":{}})");
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body, failure_body("Is a directory (os error 21)"));
        EXPECT_EQ(row_count(), "10");
        EXPECT_EQ(row(12003), "VOR|20001|1|Angebot.pdf|Angebot Rollstuhl|12003.pdf");
        EXPECT_EQ(read_file(documents() / "stammdat/12/3/Angebot.pdf"), "Inhalt 12003");
        // files_below counts regular files, so the blocking directories do not appear; an empty
        // set means no temporary file stayed behind.
        EXPECT_EQ(files_below(documents() / "stammdat/12/11"), std::set<std::string>{});
    }
}

}  // namespace
}  // namespace tessaro::test
