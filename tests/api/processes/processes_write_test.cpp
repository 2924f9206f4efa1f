// /insert_process, /update_process and /update_process_text: process numbers from the number
// ranges, changes with their stamp and classification protocol, appended text lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../sandbox_routes.hpp"
#include "../write_guarantees.hpp"

namespace tessaro::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

using InsertProcess = FreshSandbox;

TEST_F(InsertProcess, DrawsFromTheGlobalRange) {
    // The range stores the last number given out, not the next free one: with 4711 stored, the new
    // process gets 4712 and the range moves to 4712.
    execute("UPDATE Nummernkreise SET Wert = 4711 WHERE LfdNr = 1");
    auto reply = call("/insert_process",
                      R"({"branch_nr":3,"status_nr":1,"date":"2025-01-02 08:00:00","problem":"Rollator defekt",)"
                      R"("customer_number":10001,"classification_id":2,"employee_number":5})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body("4712"));
    EXPECT_EQ(scalar("SELECT Wert FROM Nummernkreise WHERE LfdNr = 1"), "4712");
    // The request has no agreement, so Vereinbarung is stored as NULL and not as an empty text.
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT VorgangNr, Datum, Problem, Vereinbarung, KundenNr, KlassifizierungId, MitarbeiterNr, "
                         "statusnr, FilialeNr FROM Vorgang WHERE VorgangNr = 4712"),
              (Rows{{"4712", "2025-01-02 08:00:00", "Rollator defekt", "<null>", "10001", "2", "5", "1", "3"}}));
    // The branch of the process has a range of its own, but it must not advance while the draw
    // comes from the global one.
    EXPECT_EQ(scalar("SELECT Wert FROM FilialNummernkreise WHERE LfdNr = 1 AND FilialNr = 3"), "3000000");
}

// With program switch 1 set to 1 the number comes from the branch's range, here 3000000 + 1. The
// global value is read beforehand and compared at the end, since exactly one of the two ranges may
// advance per process.
TEST_F(InsertProcess, DrawsFromTheBranchRangeWithSwitchOne) {
    execute("UPDATE ProgrammSchalter SET Wert = 1 WHERE LfdNr = 1");
    const std::string global = scalar("SELECT Wert FROM Nummernkreise WHERE LfdNr = 1");
    auto reply = call("/insert_process", R"({"branch_nr":3,"status_nr":1})");
    EXPECT_EQ(reply.body, success_body("3000001"));
    EXPECT_EQ(scalar("SELECT Wert FROM FilialNummernkreise WHERE LfdNr = 1 AND FilialNr = 3"), "3000001");
    EXPECT_EQ(scalar("SELECT FilialeNr FROM Vorgang WHERE VorgangNr = 3000001"), "3");
    EXPECT_EQ(scalar("SELECT Wert FROM Nummernkreise WHERE LfdNr = 1"), global);
}

// The sandbox's LOCK TABLE holds the whole database, the business database's only the table
// named: the draw locks the table of the range it reads and advances, as the statements sent show.
TEST_F(InsertProcess, LocksTheTableOfTheRangeItDrawsFrom) {
    // The first member sets the switch and also decides, further down, how many commits to wait
    // for.
    struct Case {
        const char* per_branch;  // ProgrammSchalter 1
        const char* range;       // the table drawn from
    };
    for (const auto& c : {Case{"0", "Nummernkreise"}, Case{"1", "FilialNummernkreise"}}) {
        SCOPED_TRACE(c.range);
        execute(std::string("UPDATE ProgrammSchalter SET Wert = ") + c.per_branch + " WHERE LfdNr = 1");
        // The statement list keeps growing through the test. This count marks where the current
        // case begins, so the locks of the first case are not counted again in the second.
        const std::size_t before = service.statements().size();
        // Two different branches are used because both requests must lock the same table,
        // whichever row of it they advance.
        for (const char* branch : {"1", "2"})
            EXPECT_EQ(call("/insert_process", std::string(R"({"status_nr":1,"branch_nr":)") + branch + "}").status,
                      200);
        // Commits are counted from the start of the service's log, hence 2 after the first case
        // and 4 after the second. The wait is needed before the statements are read, and it is an
        // ASSERT because an incomplete list would make the following checks meaningless.
        ASSERT_TRUE(service.wait_for_log("SQL: COMMIT", c.per_branch[0] == '0' ? 2 : 4));
        const auto all = service.statements();
        std::vector<std::string> locks, range_writes;
        // Besides the locks, the loop collects updates on tables other than Vorgang. An advance of
        // the wrong range would therefore be caught and not filtered out.
        for (auto it = all.begin() + static_cast<std::ptrdiff_t>(before); it != all.end(); ++it) {
            if (it->starts_with("LOCK TABLE")) locks.push_back(*it);
            if (it->starts_with("UPDATE [") && !it->starts_with("UPDATE [Vorgang]")) range_writes.push_back(*it);
        }
        const std::string lock = std::string("LOCK TABLE ") + c.range + " IN EXCLUSIVE MODE";
        // Exactly one lock per request is expected, and on the table drawn from. Locking the other
        // range's table would still pass in the sandbox but would not protect the draw in the
        // business database.
        EXPECT_EQ(locks, (std::vector<std::string>{lock, lock}));
        ASSERT_EQ(range_writes.size(), 2u);
        for (const auto& write : range_writes)
            EXPECT_TRUE(write.starts_with(std::string("UPDATE [") + c.range + "] SET")) << write;
    }
}

TEST_F(InsertProcess, RefusesWithoutAUsableRangeBeforeAnyWrite) {
    const std::string processes = scalar("SELECT COUNT(*) FROM Vorgang");
    struct Case {
        const char* name;
        std::string setup;
        std::string body;
        std::string message;
    };
    // The setups are not undone, so later cases build on earlier ones. The switch set to 1 in the
    // first case stays on for the next two, and each of these uses a different branch so that the
    // damaged ranges do not mix. The value 4294967295 is the largest 32-bit unsigned number, so
    // there is no next one to give out.
    const std::vector<Case> cases = {
        {"branch without a range", "UPDATE ProgrammSchalter SET Wert = 1 WHERE LfdNr = 1",
         R"({"branch_nr":9,"status_nr":1})", "Nummernkreis für Vorgänge der Filiale 9 nicht gefunden"},
        {"range NULL", "UPDATE FilialNummernkreise SET Wert = NULL WHERE FilialNr = 2",
         R"({"branch_nr":2,"status_nr":1})", "Nummernkreis für Vorgänge der Filiale 2 nicht gefunden"},
        {"range exhausted", "UPDATE FilialNummernkreise SET Wert = 4294967295 WHERE FilialNr = 1",
         R"({"branch_nr":1,"status_nr":1})", "Nummernkreis für Vorgänge der Filiale 1 ist erschöpft"},
        {"switch NULL", "UPDATE ProgrammSchalter SET Wert = NULL WHERE LfdNr = 1", R"({"branch_nr":1,"status_nr":1})",
         "Programmschalter 1 konnte nicht gefunden werden"},
        {"switch missing", "DELETE FROM ProgrammSchalter WHERE LfdNr = 1", R"({"branch_nr":1,"status_nr":1})",
         "Programmschalter 1 konnte nicht gefunden werden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        execute(c.setup);
        auto reply = call("/insert_process", c.body);
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body, failure_body(c.message));
        // The number of processes is compared after each case, so the case that wrote something is
        // named by the trace.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Vorgang"), processes);
    }
}

TEST_F(InsertProcess, ParallelRequestsGetDistinctNumbers) {
    // The starting value is read from the database, which keeps the test independent of the number
    // the sample data begins with.
    const unsigned long last = std::stoul(scalar("SELECT Wert FROM Nummernkreise WHERE LfdNr = 1"));
    const auto outcome =
        check_writers_case({"insert_process",
                            "",
                            [](int, int) {
                                return WriterRequest{"/insert_process", R"({"branch_nr":1,"status_nr":1})"};
                            },
                            {"SELECT Wert FROM Nummernkreise WHERE LfdNr = 1"}},
                           {.services = 1, .clients_per_service = 8, .rounds = 1}, &service);
    std::vector<unsigned long> numbers;
    // The numbers are taken from the replies themselves, because each caller has to be told its
    // own number. A right total in the table would not show that two callers got the same one.
    for (const auto& answer : outcome.answers)
        for (auto n : numbers_of("data", answer)) numbers.push_back(n);
    // The replies arrive in no fixed order, so the numbers are sorted before they are compared
    // with the unbroken run from last + 1 to last + 8. A duplicate or a gap changes that list.
    std::ranges::sort(numbers);
    std::vector<unsigned long> expected;
    for (unsigned long n = last + 1; n <= last + 8; ++n) expected.push_back(n);
    EXPECT_EQ(numbers, expected);
    // The stored value has to end at the highest number handed out, otherwise the next process
    // would repeat one or leave a gap.
    EXPECT_EQ(outcome.state.at(0), (Rows{{std::to_string(last + 8)}}));
}

using UpdateProcess = FreshSandbox;

TEST_F(UpdateProcess, StampsAndChangesOnlyWhatIsSent) {
    const Rows before = query_rows(service.database(),
                                   "SELECT Problem, Datum, KlassifizierungId FROM Vorgang WHERE "
                                   "VorgangNr = 20003");
    // Only the process and the employee are sent. This still counts as a change and sets the
    // stamp, while text, date and classification keep their values.
    auto reply = call("/update_process", R"({"process_nr":20003,"logged_in_employee_nr":7})");
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT Problem, Datum, KlassifizierungId FROM Vorgang WHERE "
                         "VorgangNr = 20003"),
              before);
    EXPECT_EQ(scalar("SELECT MitarbeiterNrUpd FROM Vorgang WHERE VorgangNr = 20003"), "7");
    // The time of the change is not known to the test, so only its form is checked: date, blank
    // and time to the second, without fractions.
    EXPECT_TRUE(std::regex_match(scalar("SELECT UpdDatum FROM Vorgang WHERE VorgangNr = 20003"),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    reply = call("/update_process",
                 R"({"process_nr":20003,"logged_in_employee_nr":7,"problem":"neu","agreement":"a",)"
                 R"("employee_nr":4,"vo_control_number":11,"external_reference":"EXT-1","branch_nr":2})");
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT Problem, Vereinbarung, MitarbeiterNr, VOSteuerNr, Fremdreferenz, "
                         "FilialeNr FROM Vorgang WHERE VorgangNr = 20003"),
              (Rows{{"neu", "a", "4", "11", "EXT-1", "2"}}));
}

TEST_F(UpdateProcess, ProtocolsEveryClassificationSent) {
    // The sample data already holds protocol rows. Clearing them lets the numbering start at 1 and
    // the whole table be compared.
    execute("DELETE FROM VorgangKlassProt");
    // Process 20003 has classification 3; 20010 none.
    auto reply = call("/update_process", R"({"process_nr":20003,"logged_in_employee_nr":7,"classification":5})");
    EXPECT_EQ(reply.body, success_body("true"));
    reply = call("/update_process", R"({"process_nr":20010,"logged_in_employee_nr":8,"classification":2})");
    EXPECT_EQ(reply.body, success_body("true"));
    // The classification is 5 already. Sending it again still adds a row, with 5 as both the old
    // and the new value, so the protocol records requests and not only differences.
    reply = call("/update_process", R"({"process_nr":20003,"logged_in_employee_nr":7,"classification":5})");
    EXPECT_EQ(reply.body, success_body("true"));
    // The old value has to be read before the process is updated, otherwise the first row would
    // show 5 as old instead of 3. A process without a classification gives NULL as its old value.
    EXPECT_EQ(query_rows(service.database(),
                         "SELECT VorgangKlassProtNr, VorgangNr, KlassifizierungIdNeu, "
                         "KlassifizierungIdAlt, MitarbeiterNr FROM VorgangKlassProt ORDER BY 1"),
              (Rows{{"1", "20003", "5", "3", "7"}, {"2", "20010", "2", "<null>", "8"}, {"3", "20003", "5", "5", "7"}}));
    EXPECT_EQ(scalar("SELECT KlassifizierungId FROM Vorgang WHERE VorgangNr = 20003"), "5");
    // A protocol row carries the change time of its update (the last ones of both processes).
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VorgangKlassProt k, Vorgang v WHERE k.VorgangNr = v.VorgangNr AND "
                     "k.Datum = v.UpdDatum AND k.VorgangKlassProtNr IN (2, 3)"),
              "2");
}

TEST_F(UpdateProcess, UnknownProcessWritesNothing) {
    auto reply = call("/update_process", R"({"process_nr":99999,"logged_in_employee_nr":7,"classification":5})");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("Vorgang nicht gefunden"));
    // The three protocol rows of the sample data are still the only ones, so no row was left
    // behind for the process that does not exist.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VorgangKlassProt"), "3");
}

using UpdateProcessText = FreshSandbox;

TEST_F(UpdateProcessText, AppendsLines) {
    // Process 20003 has no additional text: the first line follows an empty one.
    EXPECT_EQ(call("/update_process_text", R"({"process_nr":20003,"logged_in_employee_nr":7,"text":"A"})").body,
              success_body("true"));
    EXPECT_EQ(call("/update_process_text", R"({"process_nr":20003,"logged_in_employee_nr":8,"text":"B"})").body,
              success_body("true"));
    // A CRLF goes before each appended line and not after it, which is why the text begins with
    // one and does not end with one. The stamp names employee 8, who wrote last.
    EXPECT_EQ(
        query_rows(service.database(), "SELECT Zusatztext, MitarbeiterNrUpd FROM Vorgang WHERE VorgangNr = 20003"),
        (Rows{{"\r\nA\r\nB", "8"}}));
    // An unknown process is reported as an error, although an UPDATE that matches no row would
    // succeed in the database.
    auto reply = call("/update_process_text", R"({"process_nr":99999,"logged_in_employee_nr":7,"text":"A"})");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("Vorgang nicht gefunden"));
}

TEST_F(UpdateProcessText, ParallelAppendsAllSurvive) {
    // In any order the text is as long and has as many lines.
    check_writers_case({"update_process_text",
                        "",
                        [](int client, int) {
                            return WriterRequest{"/update_process_text",
                                                 R"({"process_nr":20003,"logged_in_employee_nr":7,"text":"line )" +
                                                     std::to_string(client) + "\"}"};
                        },
                        {"SELECT length(Zusatztext), length(Zusatztext) - length(replace(Zusatztext, char(10), '')) "
                         "FROM Vorgang WHERE VorgangNr = 20003"}},
                       {.services = 1, .clients_per_service = 10, .rounds = 1}, &service);
    const std::string text = scalar("SELECT Zusatztext FROM Vorgang WHERE VorgangNr = 20003");
    EXPECT_TRUE(text.starts_with("\r\nline ")) << text;
    // Each client's line is looked for by itself. If two requests read the same old text and both
    // wrote it back, one of the two lines would be missing.
    for (int i = 0; i < 10; ++i) EXPECT_NE(text.find("\r\nline " + std::to_string(i)), std::string::npos) << i;
    // Exactly ten line feeds also rule out a line appended twice, which the search above would not
    // notice.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
}

}  // namespace
}  // namespace tessaro::test
