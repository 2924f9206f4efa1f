// The document store through its routes: /files/save_dir, /files/naming, /files/upload and
// /files/download on a fresh database with real files.
#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "../write_guarantees.hpp"
#include "document_fixture.hpp"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

// Walks the two settings through their states in turn: set, NULL, row deleted, and for the storage
// directory also the table gone. The steps build on each other and nothing is put back, so a new
// step that needs an intact row must come before the one that removes it.
TEST_F(DocumentStore, SaveDirectoryAndNamingSwitch) {
    auto reply = get(service, "/files/save_dir");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body(R"("documents")"));
    reply = get(service, "/files/naming");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              success_body(R"x({"lfd_nr":"8","value":"0",)x"
                           R"x("desc":"Dateinamenvergabe Stammdatendateien (1 = Kurzname, sonst Verzeichnisname)"})x"));

    // A row with NULL columns still counts as found: the nulls pass through into a success body.
    // Only the deleted row below gives the failure message.
    execute("UPDATE ProgrammSchalter SET Wert = NULL, bez = NULL WHERE LfdNr = 8");
    EXPECT_EQ(get(service, "/files/naming").body, success_body(R"({"lfd_nr":"8","value":null,"desc":null})"));
    execute("DELETE FROM ProgrammSchalter WHERE LfdNr = 8");
    reply = get(service, "/files/naming");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, failure_body("Dateinamenvergabe nicht gefunden"));

    // Unlike the naming switch, the storage directory has no null answer: a NULL value and a
    // missing row give the same message.
    execute("UPDATE WERTKONSTANTEN SET Wert1 = NULL WHERE LfdNr = 11");
    reply = get(service, "/files/save_dir");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, failure_body("Ablageverzeichnis nicht gefunden"));
    execute("DELETE FROM WERTKONSTANTEN WHERE LfdNr = 11");
    EXPECT_EQ(get(service, "/files/save_dir").body, failure_body("Ablageverzeichnis nicht gefunden"));

    // With the table renamed the query itself fails, which must be told apart from a missing
    // setting: 500 instead of 400. Only the start of the body is compared, so the test does not
    // depend on the wording after "State: ".
    execute("ALTER TABLE WERTKONSTANTEN RENAME TO WK");
    reply = get(service, "/files/save_dir");
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":false,"message":"State: )")) << reply.body;
}

// The group directory is the number without its last three digits, and with directory names the
// rest becomes a subdirectory written as a plain number: 12345 gives 12/345, 12005 gives 12/5,
// 12000 gives 12/0. A number of up to three digits is its own group and has no subdirectory, so
// 999 gives 999/a.pdf.
TEST_F(DocumentStore, UploadPlacesEachNumberByTheScheme) {
    struct Case {
        const char* name;
        // The number the upload is expected to receive; next_number prepares the table for it.
        unsigned number;
        // Value for set_naming. Only 1 selects short names; the case with 2 shows that another
        // value behaves like 0.
        int naming;
        std::string filename;
        std::string place;  // below the storage directory
        // Expected SaveDateiname: the full number, a point and what follows the last point of the
        // filename. A name without a point serves as the extension itself ("Befund" gives
        // 12345.Befund), and a final point leaves it empty ("12345."). It keeps all digits even
        // where the short name on the disk is cut to the last eight, as for 123456789.
        std::string save_name;
    };
    const std::vector<Case> cases = {
        {"directory names", 12345, 0, "Befund.pdf", "stammdat/12/345/Befund.pdf", "12345.pdf"},
        {"subdirectory without leading zeros", 12005, 0, "Befund.pdf", "stammdat/12/5/Befund.pdf", "12005.pdf"},
        {"subdirectory 0, switch 2", 12000, 2, "Befund.pdf", "stammdat/12/0/Befund.pdf", "12000.pdf"},
        {"short name", 12345, 1, "Befund.pdf", "stammdat/12/12345.pdf", "12345.pdf"},
        {"short name of nine digits", 123456789, 1, "scan.final.pdf", "stammdat/123456/23456789.pdf", "123456789.pdf"},
        {"no extension, short name", 12345, 1, "Befund", "stammdat/12/12345.Befund", "12345.Befund"},
        {"name ending in a point", 12345, 0, "scan.", "stammdat/12/345/scan.", "12345."},
        {"three digits", 999, 0, "a.pdf", "stammdat/999/a.pdf", "999.pdf"},
        {"first number of an empty table", 2, 0, "a.pdf", "stammdat/2/a.pdf", "2.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share the number 12345, so the files of earlier cases must be gone before
        // the next upload; next_number likewise clears their rows, which frees the number again.
        fs::remove_all(documents());
        next_number(c.number);
        set_naming(c.naming);
        // The content carries the case name, so a file written by another case cannot satisfy the
        // comparison.
        const std::string content = std::string("Inhalt ") + c.name;
        auto reply = call("/files/upload", upload_body(c.filename, content));
        // The refused name leaves no row and no file to look at, so the rest of the loop body is
        // skipped for it.
        if (windows_program() && c.filename.ends_with('.')) {
            // Windows drops a final point from a file name: such a name is refused there.
            EXPECT_EQ(reply.status, 400);
            EXPECT_EQ(reply.body, failure_body("Ungültiger Dateiname"));
            continue;
        }
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, success_body(std::to_string(c.number)));
        EXPECT_EQ(read_file(documents() / c.place), content);
        // The columns are joined into one text to compare them at once. In SQL a NULL operand
        // makes the whole || expression NULL, so a match also shows that none of these columns was
        // left unset.
        const std::string row =
            "SELECT Kennung || '|' || IntNr || '|' || MitarbeiterNr || '|' || Dateiname || '|' || "
            "Beschreibung || '|' || SaveDateiname FROM StammdatenDateien WHERE StammDatenDateiNr = " +
            std::to_string(c.number);
        EXPECT_EQ(scalar(row), "KUN|10001|1|" + c.filename + "|Testdokument|" + c.save_name);
        // The date comes from the clock, so only its form is checked. regex_match must cover the
        // whole text, so fractions of a second or a zone suffix would fail here.
        EXPECT_TRUE(std::regex_match(
            scalar("SELECT Datum FROM StammdatenDateien WHERE StammDatenDateiNr = " + std::to_string(c.number)),
            std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")));
        // The request body is the bare number and the answer is the content as a base64 JSON
        // string. Running it for each case shows that download finds every place the scheme
        // produces.
        auto download = call("/files/download", std::to_string(c.number));
        EXPECT_EQ(download.body, success_body("\"" + to_base64(content) + "\""));
    }
}

TEST_F(DocumentStore, TrailingSeparatorOfTheStorageDirectory) {
    const fs::path store = service.dir() / "store";
    // The directory is stored once without and once with a final slash; both must lead to the same
    // tree. Here it is an absolute path, while the other tests use the relative "documents".
    for (const std::string& directory : {store.string(), store.string() + "/"}) {
        execute("UPDATE WERTKONSTANTEN SET Wert1 = '" + directory + "' WHERE LfdNr = 11");
        auto reply = call("/files/upload", upload_body("a.pdf", directory));
        // ASSERT rather than EXPECT, because the next line takes the number out of the reply and
        // would have nothing to read after a failed upload.
        ASSERT_EQ(reply.status, 200) << reply.body;
        const auto number = numbers_of("data", reply.body).at(0);
        // Each pass gets a new number and so a directory of its own, for example 12011 gives
        // stammdat/12/11. The content is the directory text itself, so the two passes cannot be
        // mixed up.
        EXPECT_EQ(read_file(store / "stammdat/12" / std::to_string(number % 1000) / "a.pdf"), directory);
    }
}

TEST_F(DocumentStore, EveryByteValueRoundTrips) {
    std::string content;
    // The counter is an int, since a char could not reach 256 to end the loop. The content starts
    // with a zero byte, so treating it as a C string anywhere on the way would cut it to nothing.
    for (int i = 0; i < 256; ++i) content.push_back(static_cast<char>(i));
    auto reply = call("/files/upload", upload_body("bytes.bin", content));
    // The sample rows end at 12010, so the first upload of a test gets 12011. The paths below rely
    // on that number, hence the ASSERT.
    ASSERT_EQ(reply.body, success_body("12011"));
    EXPECT_EQ(read_file(documents() / "stammdat/12/11/bytes.bin"), content);
    EXPECT_EQ(call("/files/download", "12011").body, success_body("\"" + to_base64(content) + "\""));
    // An empty content is an empty file.
    reply = call("/files/upload", upload_body("leer.txt", ""));
    EXPECT_EQ(reply.body, success_body("12012"));
    EXPECT_TRUE(fs::is_regular_file(documents() / "stammdat/12/12/leer.txt"));
    EXPECT_EQ(call("/files/download", "12012").body, success_body(R"("")"));
    // A base64 text written with JSON escapes ("\/" for '/', "\u002B" for '+') is the same content.
    std::string escaped;
    // The 256 byte values encode to a text that contains both '+' and '/', so both escapes really
    // occur.
    for (char c : to_base64(content))
        escaped += c == '/' ? std::string("\\/") : c == '+' ? "\\u002B" : std::string(1, c);
    auto body = upload_body("escaped.bin", "");
    // The text goes in after the body is built, because upload_body would encode it a second time.
    // The part searched for is 11 characters long, from the quote before base64 to the closing
    // quote of the empty value; 10 characters on is the spot between the two value quotes.
    body.replace(body.find(R"("base64":"")") + 10, 0, escaped);
    reply = call("/files/upload", body);
    EXPECT_EQ(reply.body, success_body("12013"));
    EXPECT_EQ(read_file(documents() / "stammdat/12/13/escaped.bin"), content);
}

// A name with umlauts and the euro sign is the same name on the disk (UTF-8 on Linux, its UTF-16
// form on Windows, never the ANSI code page) through upload, listing and download.
TEST_F(DocumentStore, ANameBeyondAsciiRoundTrips) {
    const std::string name = "Größe-€ äß.txt";
    auto reply = call("/files/upload", upload_body(name, "Inhalt"));
    ASSERT_EQ(reply.body, success_body("12011"));
    EXPECT_EQ(read_file(documents() / "stammdat/12/11" / name), "Inhalt");
    EXPECT_EQ(files_below(documents()), std::set<std::string>{"stammdat/12/11/" + name});
    EXPECT_NE(call("/files/customer", "10001").body.find(R"("filename":")" + name + R"(")"), std::string::npos);
    EXPECT_EQ(call("/files/download", "12011").body, success_body("\"" + to_base64("Inhalt") + "\""));
    // The request body is the directory's path as plain text, and the answer is an array of full
    // paths, not of bare names.
    const std::string listed = call("/files/read_directory", (documents() / "stammdat/12/11").string()).body;
    EXPECT_EQ(listed, success_body("[\"" + (documents() / "stammdat/12/11" / name).string() + "\"]"));
}

TEST_F(DocumentStore, InvalidContentLeavesNoRowAndNoFile) {
    struct Case {
        const char* name;
        // Placed in the request as it stands, so it is written as JSON text and must not contain
        // an unescaped quote.
        std::string base64;
        std::string message;
    };
    // The messages give the symbol as its byte value and the offset counted from 0: 10 is the line
    // break, 32 the blank, 45 the '-', 74 the 'J'. In "YWJ=" the last symbol stands for 9, binary
    // 001001, but two bytes of content use only its upper four bits; the lower two are 01 and have
    // to be 00.
    const std::vector<Case> cases = {
        {"missing padding", "YWI", "Invalid input length"},
        {"line break", "YWJj\\nZGVm", "Invalid symbol 10, offset 4."},  // \n in the JSON text
        {"blank", "YWJj ZGVm", "Invalid symbol 32, offset 4."},
        {"URL-safe alphabet", "-_8=", "Invalid symbol 45, offset 0."},
        {"padding inside", "YQ==YWI=", "Invalid padding"},
        {"unused bits set", "YWJ=", "Invalid last symbol 74, offset 2."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written out by hand because upload_body encodes its content and could not produce
        // invalid base64.
        auto reply = call("/files/upload", R"({"identifier":"KUN","int_nr":10001,"employee_number":1,)"
                                           R"("filename":"a.pdf","description":"x","base64":")" +
                                               c.base64 + "\"}");
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body, failure_body(c.message));
    }
    // The ten sample rows are all that is left, and the storage directory was not even created:
    // the content has to be decoded before anything is written.
    EXPECT_EQ(row_count(), "10");
    EXPECT_FALSE(fs::exists(documents()));
}

TEST_F(DocumentStore, RefusedNamesWriteNothing) {
    // These go into the JSON text unchanged, so backslashes are escaped twice: "a\\\\b.pdf" here
    // is a\\b.pdf in the request and a\b.pdf as the decoded name. Backslash and drive prefix are
    // refused on every platform, not just on Windows.
    std::vector<std::string> names = {"", ".", "..", "../a.pdf", "sub/a.pdf", "/etc/hostname", "a\\\\b.pdf", "c:a.pdf"};
    // What Windows cannot hold as the name itself: a final point or space, a device name, a
    // character it refuses.
    if (windows_program())
        names.insert(names.end(), {"scan.", "scan ", "CON", "con.txt", "Nul.pdf", "com1", "LPT9.log", "a?.pdf", "a*b",
                                   "a<b", "a|b", "a\\\"b", "tab\\tname"});
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto reply = call("/files/upload", upload_body(name, "x"));
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body, failure_body("Ungültiger Dateiname"));
    }
    // Checked once after the loop: one row or file written for any of the names would show here.
    EXPECT_EQ(row_count(), "10");
    EXPECT_FALSE(fs::exists(documents()));
}

// An upload needs both the naming switch and the storage directory. Without either it ends in a
// 500, with messages that differ from those of /files/naming and /files/save_dir, which answer 400
// for a missing row.
TEST_F(DocumentStore, MissingSettingsWriteNothing) {
    struct Case {
        const char* name;
        std::string sql;
        std::string message;
    };
    // A value that is no integer is reported like NULL, as not set, while a missing row has a
    // message of its own. For the storage directory NULL and missing are the same.
    const std::vector<Case> cases = {
        {"switch missing", "DELETE FROM ProgrammSchalter WHERE LfdNr = 8", "Programmschalter nicht gefunden"},
        {"switch not set", "UPDATE ProgrammSchalter SET Wert = NULL WHERE LfdNr = 8", "Programmschalter nicht gesetzt"},
        {"switch not an integer", "UPDATE ProgrammSchalter SET Wert = 'ja' WHERE LfdNr = 8",
         "Programmschalter nicht gesetzt"},
        {"storage directory NULL", "UPDATE WERTKONSTANTEN SET Wert1 = NULL WHERE LfdNr = 11",
         "Kein Ablageverzeichnis definiert"},
        {"storage directory missing", "DELETE FROM WERTKONSTANTEN WHERE LfdNr = 11",
         "Kein Ablageverzeichnis definiert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        execute("BEGIN; " + c.sql + "; COMMIT;");
        auto reply = call("/files/upload", upload_body("a.pdf", "x"));
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body, failure_body(c.message));
        // Puts both rows back after each case, so that the next one fails through its own setting
        // and not through the previous one. INSERT OR REPLACE serves for deleted and for changed
        // rows alike.
        execute(
            "INSERT OR REPLACE INTO ProgrammSchalter (LfdNr, Wert, bez) VALUES (8, 0, 'x');"
            "INSERT OR REPLACE INTO WERTKONSTANTEN (LfdNr, Wert1, Bez) VALUES (11, 'documents', 'x');");
    }
    EXPECT_EQ(row_count(), "10");
    EXPECT_FALSE(fs::exists(documents()));
}

TEST_F(DocumentStore, BlockedWriteRemovesTheNewRow) {
    // A directory where the file should go: the rename into place fails.
    fs::create_directories(documents() / "stammdat/12/11/a.pdf/inhalt");
    // The next number is 12011, so the target is exactly the directory made above.
    auto reply = call("/files/upload", upload_body("a.pdf", "neu"));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("Is a directory (os error 21)"));
    // The row is gone again although the failure came from the file system: a row without its file
    // would be listed but could not be downloaded.
    EXPECT_EQ(row_count(), "10");
    EXPECT_EQ(files_below(documents()), std::set<std::string>{});  // no temporary file left

    // A file where the group directory should be: the directories cannot be created.
    fs::remove_all(documents());
    fs::create_directories(documents() / "stammdat");
    write_file(documents() / "stammdat/12", "kein Verzeichnis");
    reply = call("/files/upload", upload_body("a.pdf", "neu"));
    // The path stammdat/12/11 cannot be created because stammdat/12 is a regular file. The failure
    // comes earlier than in the first half, but the row must vanish all the same.
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":false,"message":"Not a directory (os error 20)")) << reply.body;
    EXPECT_EQ(row_count(), "10");
}

TEST_F(DocumentStore, ReplacedContentIsNeverHalfWritten) {
    // An old file at the place of the next number (left from elsewhere) is replaced as a whole.
    fs::create_directories(documents() / "stammdat/12/11");
    // The old text is longer than the new one, so writing over it in place without cutting it off
    // would leave its tail in the file.
    write_file(documents() / "stammdat/12/11/a.pdf", "alter Inhalt, länger als der neue");
    ASSERT_EQ(call("/files/upload", upload_body("a.pdf", "neu")).body, success_body("12011"));
    EXPECT_EQ(read_file(documents() / "stammdat/12/11/a.pdf"), "neu");
    // Exactly one file may remain: a leftover temporary file beside it would make the sets differ.
    EXPECT_EQ(files_below(documents()), std::set<std::string>{"stammdat/12/11/a.pdf"});
}

// A new content is written beside the old file and renamed over it: a write that fails midway (the
// service's files limited to 2 MiB, the new content 3 MiB) leaves the old file whole, and no
// temporary file behind.
TEST(DocumentReplace, AFailedWriteLeavesTheOldFile) {
    SKIP_FOR_WINDOWS_PROGRAM("the failing write comes from the file-size limit (RLIMIT_FSIZE), which Windows has not");
    // 2ul << 20 is 2097152 bytes. The large content below adds 1ul << 20 and has 3145728, so a
    // write gets well under way before it hits the limit.
    constexpr unsigned long limit = 2ul << 20;
    // The test starts its own service because the limit is an option given at the start. It binds
    // the service, not the test process, which can therefore write the large file below itself.
    Service service(Service::Options{.file_size_limit = limit});
    const fs::path documents = service.dir() / "documents";
    const std::string large(limit + (1ul << 20), 'x');
    const std::string old = "alter Inhalt";
    // Old files at the places of the next number (12011), and document 12003 with a large file.
    fs::create_directories(documents / "stammdat/12/11");
    fs::create_directories(documents / "stammdat/12/3");
    write_file(documents / "stammdat/12/11/a.pdf", old);
    // The copy case keeps the name of its source, so document 12003 would land on Angebot.pdf
    // under 12011, while the upload case aims at a.pdf.
    write_file(documents / "stammdat/12/11/Angebot.pdf", old);
    write_file(documents / "stammdat/12/3/Angebot.pdf", large);
    // Taken before the requests. Equality after each case shows both that no old file was lost and
    // that no temporary file was added.
    const auto files = files_below(documents);
    struct Case {
        const char* name;
        std::string path;
        std::string body;
    };
    for (const auto& c : {
             Case{"upload", "/files/upload",
                  R"({"identifier":"KUN","int_nr":10001,"employee_number":1,"filename":"a.pdf",)"
                  R"("description":"Testdokument","base64":")" +
                      to_base64(large) + R"("})"},
             Case{"copy", "/files/copy", R"({"filter":{"file_nr":12003},"copy":true,"new_file":{}})"},
         }) {
        SCOPED_TRACE(c.name);
        const Reply reply = post(service, c.path, c.body);
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body, failure_body("File too large (os error 27)"));
        // (not EXPECT_EQ: a failure would print megabytes)
        EXPECT_TRUE(read_file(documents / "stammdat/12/11/a.pdf") == old);
        EXPECT_TRUE(read_file(documents / "stammdat/12/11/Angebot.pdf") == old);
        EXPECT_EQ(files_below(documents), files);
        // Ten rows after the first case also mean that 12011 is free again, so the second case
        // aims at the prepared directory too.
        EXPECT_EQ(scalar(service.database(), "SELECT COUNT(*) FROM StammdatenDateien"), "10");
    }
    // The source of the failed copy must be untouched as well.
    EXPECT_TRUE(read_file(documents / "stammdat/12/3/Angebot.pdf") == large);
}

// The service may predict the number, but the row's final number decides: save name, directory and
// answer must all follow 12016, not 12011. The trigger reacts to inserts only, so its own UPDATE
// does not shift the number again.
TEST_F(DocumentStore, NumberAssignedByTheDatabaseWins) {
    // The database skips numbers: the row gets the predicted number plus 5.
    execute(
        "CREATE TRIGGER skip AFTER INSERT ON StammdatenDateien WHEN NEW.StammDatenDateiNr > 12000 BEGIN "
        "UPDATE StammdatenDateien SET StammDatenDateiNr = NEW.StammDatenDateiNr + 5 "
        "WHERE StammDatenDateiNr = NEW.StammDatenDateiNr; END");
    auto reply = call("/files/upload", upload_body("a.pdf", "x"));
    EXPECT_EQ(reply.body, success_body("12016"));
    EXPECT_EQ(scalar("SELECT SaveDateiname FROM StammdatenDateien WHERE StammDatenDateiNr = 12016"), "12016.pdf");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StammdatenDateien WHERE StammDatenDateiNr = 12011"), "0");
    EXPECT_EQ(files_below(documents()), std::set<std::string>{"stammdat/12/16/a.pdf"});
    EXPECT_EQ(call("/files/download", "12016").body, success_body("\"" + to_base64("x") + "\""));
}

TEST_F(DocumentStore, ParallelUploadsGetTheirOwnNumbers) {
    constexpr int uploads = 16;
    // Sixteen clients upload once each to the fixture's service. All use the same filename, so
    // nothing but the number keeps their files apart.
    const auto outcome = check_writers_case(
        {"files_upload",
         "",
         [](int client, int) {
             return WriterRequest{"/files/upload", upload_body("datei.txt", "Inhalt " + std::to_string(client))};
         },
         {"SELECT COUNT(*), COUNT(DISTINCT StammDatenDateiNr), MIN(StammDatenDateiNr), MAX(StammDatenDateiNr), "
          "COUNT(DISTINCT SaveDateiname) FROM StammdatenDateien WHERE StammDatenDateiNr > 12010"}},
        {.services = 1, .clients_per_service = uploads, .rounds = 1}, &service);
    // Sixteen distinct numbers from 12011 to 12026 leave neither a gap nor a duplicate, and the
    // save names are distinct too.
    EXPECT_EQ(outcome.state.at(0), (Rows{{"16", "16", "12011", "12026", "16"}}));
    // Each number's file holds the content of the upload it answered.
    std::set<std::string> contents;
    for (const auto& answer : outcome.answers)
        for (auto number : numbers_of("data", answer))
            contents.insert(read_file(documents() / "stammdat/12" / std::to_string(number % 1000) / "datei.txt"));
    // Each client sends a different text, so sixteen different contents mean that no upload wrote
    // over another's file.
    EXPECT_EQ(contents.size(), 16u);
    EXPECT_EQ(row_count(), "26");
}

TEST_F(DocumentStore, DownloadFindsFilesAcrossASwitchChange) {
    // Stored with directory names, found after the switch turned to short names, and back.
    ASSERT_EQ(call("/files/upload", upload_body("lang.pdf", "verzeichnis")).body, success_body("12011"));
    // The switch decides where new files go; a file already stored stays where it is, so download
    // has to find it in either layout.
    set_naming(1);
    ASSERT_EQ(call("/files/upload", upload_body("kurz.pdf", "kurzname")).body, success_body("12012"));
    EXPECT_TRUE(fs::exists(documents() / "stammdat/12/12012.pdf"));
    EXPECT_EQ(call("/files/download", "12011").body, success_body("\"" + to_base64("verzeichnis") + "\""));
    set_naming(0);
    EXPECT_EQ(call("/files/download", "12012").body, success_body("\"" + to_base64("kurzname") + "\""));

    // Nine digits in short-name mode lie under their last eight digits.
    next_number(123456789);
    set_naming(1);
    ASSERT_EQ(call("/files/upload", upload_body("neun.pdf", "neun Stellen")).body, success_body("123456789"));
    EXPECT_TRUE(fs::exists(documents() / "stammdat/123456/23456789.pdf"));
    set_naming(0);
    EXPECT_EQ(call("/files/download", "123456789").body, success_body("\"" + to_base64("neun Stellen") + "\""));
}

TEST_F(DocumentStore, DownloadAnswersNotFound) {
    fs::create_directories(documents() / "stammdat/12/1");
    // The directory has to exist for the parent-step case: from stammdat/13/3 the stored name
    // ../../12/1/Verordnung.pdf leads to the real file written below. "Not found" then comes from
    // refusing the name, not from a path that leads nowhere.
    fs::create_directories(documents() / "stammdat/13/3");
    write_file(documents() / "stammdat/12/1/Verordnung.pdf", "Verordnung");
    execute(
        "INSERT INTO StammdatenDateien (StammDatenDateiNr, Kennung, IntNr, Dateiname, SaveDateiname) VALUES "
        "(13001, 'KUN', 1, '/etc/passwd', NULL), (13002, 'KUN', 1, NULL, NULL), "
        "(13003, 'KUN', 1, '../../12/1/Verordnung.pdf', NULL), (13004, 'KUN', 1, 'fehlt.pdf', '13004.pdf')");
    const std::string not_found = failure_body("Datei nicht gefunden");
    const std::string found = success_body("\"" + to_base64("Verordnung") + "\"");
    // Text that is not a plain run of digits is refused, while a leading zero is accepted.
    // 4294979297 is 4294967296 + 12001: if the number wrapped around at 32 bits, it would find
    // document 12001 instead of failing.
    check_cases(service, "/files/download",
                {
                    {"number", "12001", 200, found},
                    {"leading zero", "012001", 200, found},
                    {"empty", "", 400, not_found},
                    {"letters", "abc", 400, not_found},
                    {"leading plus", "+12001", 400, not_found},
                    {"negative", "-1", 400, not_found},
                    {"beyond the unsigned range", "4294979297", 400, not_found},
                    {"blank after", "12001 ", 400, not_found},
                    {"no row", "99999", 400, not_found},
                    {"row without file", "12002", 400, not_found},
                    {"absolute stored name", "13001", 400, not_found},
                    {"both names NULL", "13002", 400, not_found},
                    {"stored name with a parent step", "13003", 400, not_found},
                    {"file missing", "13004", 400, not_found},
                });
    // A FIFO at the place of a file is not read (it would block).
    fs::create_directories(documents() / "stammdat/13/4");
    // The FIFO takes the stored name of row 13004. ASSERT is needed because without the FIFO the
    // answer would be the same "not found" for a missing file, and the test would prove nothing.
    ASSERT_EQ(::mkfifo((documents() / "stammdat/13/4/fehlt.pdf").c_str(), 0644), 0);
    auto reply = call("/files/download", "13004");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, not_found);
}

// A failing query must not look like an unknown document: 500 with the database's message, not the
// 400 of "Datei nicht gefunden".
TEST_F(DocumentStore, DownloadOfAnUnreadableStoreIsAnError) {
    execute("ALTER TABLE StammdatenDateien RENAME TO SD");
    auto reply = call("/files/download", "12001");
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(reply.body.starts_with(R"({"success":false,"message":"State: )")) << reply.body;
}

}  // namespace
}  // namespace tessaro::test
