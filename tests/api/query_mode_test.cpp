// Query mode over real ODBC drivers: the sandbox driver and the SQLite ODBC driver.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>

#include "support.hpp"

namespace tessaro::test {
namespace {
namespace fs = std::filesystem;

// The library is named by its full path, so the SQLite half of the tests needs the driver
// installed at this place.
constexpr const char* sqlite_odbc_driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
// Its absence is checked as well: a run whose statement or output fails must not log it.
constexpr const char* success_line = "INFO tessaro: Query erfolgreich ausgeführt und gespeichert";
constexpr const char* output_failed =
    "ERROR tessaro: Ausgabepfad ist nicht korrekt, Ergebnis konnte nicht gespeichert werden";

// Runs SQL directly through the SQLite library, past the program and its ODBC driver, to prepare a
// database. It returns void because ASSERT_EQ needs that; a failed assertion leaves this function
// but not the calling test.
void exec(const fs::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // SQLite sets the message on failure and leaves it null otherwise, hence the fallback to an
    // empty text. Freeing a null pointer is allowed.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

enum class Driver { sandbox, sqlite };

// The sandbox database with its sample data, built once and copied for each run.
const fs::path& sandbox_template() {
    // Both are static, so the directory lasts until the program ends and the database is built on
    // the first call. The directory must be declared first, because building the file uses its
    // path.
    static TempDir dir;
    static const fs::path file = [] {
        make_sandbox_db(dir.path / "sandbox.db");
        return dir.path / "sandbox.db";
    }();
    return file;
}

// A working directory with config.json and a database holding the table q (n INTEGER, t TEXT).
struct Workdir {
    // Prepares what one program run needs. The sandbox variant starts from a copy of the sample
    // data, so its changes never reach the template; the SQLite variant starts without a file, and
    // opening it in exec() creates one. The copy must therefore come before the table is added.
    explicit Workdir(Driver driver) {
        database = dir.path / "business.db";
        std::string library;
        if (driver == Driver::sandbox) {
            fs::copy_file(sandbox_template(), database);
            library = sandbox_driver();
        } else {
            library = sqlite_odbc_driver;
        }
        exec(database, "CREATE TABLE q (n INTEGER, t TEXT)");
        // For both drivers db_name is the path of the database file, so the program opens the same
        // file that exec() and q() use.
        write_file(dir.path / "config.json",
                   "{\"db_driver_name\":\"" + library +
                       "\",\"db_ip\":\"localhost\",\"db_port\":\"5000\","
                       "\"db_name\":\"" +
                       database.string() +
                       "\",\"db_user\":\"\",\"db_pw\":\"\","
                       "\"rest_ip\":\"127.0.0.1\",\"rest_port\":\"0\",\"token\":\"test-token\"}");
    }
    std::string log() const { return read_file(dir.path / "logs" / "log"); }
    // The values of q.n in insertion order, e.g. "1,3".
    std::string q() const { return scalar(database, "SELECT ifnull(group_concat(n), '') FROM q"); }
    // Every file the run left besides the working directory's own.
    std::map<std::string, std::string> result_files() const {
        // The files a test puts there itself, and those SQLite may leave beside a database. Logs
        // are skipped by their directory below.
        static const std::set<std::string> own = {"config.json",        "in.sql",          "run-output.txt",
                                                  "business.db",        "business.db-wal", "business.db-shm",
                                                  "business.db-journal"};
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
            // Names are relative to the working directory, as in "sub/r_0.txt", so they can be
            // compared with the expected ones. Directories are not reported.
            auto name = fs::relative(entry.path(), dir.path).string();
            if (!entry.is_regular_file() || own.contains(name) || name.starts_with("logs/")) continue;
            files[name] = read_file(entry.path());
        }
        return files;
    }

    TempDir dir;
    fs::path database;
};

// The cases are filled in by position, so the order of the members matters: a case that needs a
// later one has to spell out those before it. New members belong at the end, with a default.
struct QueryCase {
    const char* name;
    std::string input;                         // in.sql
    std::string output;                        // the -o path
    std::map<std::string, std::string> files;  // all result files afterwards; a content ending in '*' is a prefix
    // Empty means that the table has no rows, since q() turns the NULL of an empty group into an
    // empty text.
    std::string q = "";                        // q.n afterwards
    bool succeeds = true;                      // the success line is logged
    std::string log_line = "";                 // also in the log
    std::string setup = "";                    // SQL run on the database before
    std::map<std::string, std::string> old_files = {};  // files there before the run
    // For cases that read sample tables, which the plain SQLite database does not have.
    bool sandbox_only = false;
};

// Compares the sets of names first, so a missing file and an unexpected one both show up, and then
// the contents.
void expect_files(const std::map<std::string, std::string>& actual,
                  const std::map<std::string, std::string>& expected) {
    std::set<std::string> actual_names, expected_names;
    for (const auto& [name, _] : actual) actual_names.insert(name);
    for (const auto& [name, _] : expected) expected_names.insert(name);
    EXPECT_EQ(actual_names, expected_names);
    for (const auto& [name, content] : expected) {
        // A missing file is already reported above, and at() would throw for it.
        if (!actual.contains(name)) continue;
        // The star is cut off and the rest must be the beginning of the file. An expected content
        // that really ends in a star cannot be checked exactly.
        if (content.ends_with('*')) {
            EXPECT_TRUE(actual.at(name).starts_with(content.substr(0, content.size() - 1)))
                << name << ": " << actual.at(name);
        } else {
            EXPECT_EQ(actual.at(name), content) << name;
        }
    }
}

class QueryMode : public ::testing::TestWithParam<Driver> {};

TEST_P(QueryMode, RunsEachCase) {
    // The text after the state is left open, since it comes from the driver and the two differ.
    const std::string failed = "Fehler bei query: State: *";
    // A result path is the -o path cut at its last dot, plus "_", a number and ".txt": "res.csv"
    // gives "res_0.txt", and "dir.v2/out" gives "dir_0.txt" because its last dot is in the
    // directory name. Numbers count the non-empty pieces between semicolons from 0, and a lone
    // line feed is such a piece. A SELECT without rows writes OK like an UPDATE. The value '.25'
    // is written as 0.25, while '-.5' and '.x' stay as they are.
    const std::vector<QueryCase> cases = {
        {"two SELECTs", "SELECT 1;SELECT 2", "out.txt", {{"out_0.txt", "1\n"}, {"out_1.txt", "2\n"}}},
        {"rows and columns, NULL and value text",
         "SELECT n, t, '.25', '-.5', NULL FROM q ORDER BY n",
         "res.csv",
         {{"res_0.txt", "1 | .x | 0.25 | -.5 | NULL\n2 | NULL | 0.25 | -.5 | NULL\n"}},
         "1,2",
         true,
         "",
         "INSERT INTO q (n, t) VALUES (1, '.x'), (2, NULL)"},
        {"UPDATE and an empty SELECT give OK",
         "UPDATE q SET t = 'u' WHERE n = 1;SELECT n FROM q WHERE n > 5;UPDATE q SET t = 'v' WHERE n = 9",
         "out.txt",
         {{"out_0.txt", "OK"}, {"out_1.txt", "OK"}, {"out_2.txt", "OK"}},
         "1",
         true,
         "",
         "INSERT INTO q (n) VALUES (1)"},
        {"second of three fails: the third does not run",
         "INSERT INTO q (n) VALUES (1);\nSELECT x FROM nowhere;\nINSERT INTO q (n) VALUES (3)",
         "out.txt",
         {{"out_0.txt", "OK"}, {"out_1.txt", failed}},
         "1",
         false},
        {"empty pieces are not numbered",
         ";;SELECT 1;;;SELECT 2;",
         "out.txt",
         {{"out_0.txt", "1\n"}, {"out_1.txt", "2\n"}}},
        {"no statements", ";;", "out.txt", {}},
        {"a trailing line feed is sent as a last statement, which runs without a result set",
         "SELECT 1;\n",
         "out.txt",
         {{"out_0.txt", "1\n"}, {"out_1.txt", "OK"}},
         "",
         true,
         "INFO tessaro::sql: SQL: \\n\n"},
        {"existing result files are replaced",
         "SELECT 1",
         "out.txt",
         {{"out_0.txt", "1\n"}},
         "",
         true,
         "",
         "",
         {{"out_0.txt", "a longer old content\n"}}},
        {"output path without a dot: empty base", "SELECT 1", "out", {{"_0.txt", "1\n"}}},
        {"the last dot of the whole path cuts, also in a directory name",
         "SELECT 1",
         "dir.v2/out",
         {{"dir_0.txt", "1\n"}}},
        {"results in a subdirectory",
         "SELECT 1",
         "sub/r.txt",
         {{"sub/r_0.txt", "1\n"}, {"sub/keep", "x"}},
         "",
         true,
         "",
         "",
         {{"sub/keep", "x"}}},
        {"output directory missing: stops after the first statement",
         "INSERT INTO q (n) VALUES (1);INSERT INTO q (n) VALUES (2)",
         "missing/out.txt",
         {},
         "1",
         false,
         output_failed},
        {"windows-1252 text arrives as UTF-8",
         "SELECT KURZNAME, NAME2 FROM Filiale WHERE FilialeNr = 3",
         "out.txt",
         {{"out_0.txt", "SÜD | Filiale Süd\n"}},
         "",
         true,
         "",
         "",
         {},
         true},
    };
    for (const auto& c : cases) {
        if (c.sandbox_only && GetParam() != Driver::sandbox) continue;
        SCOPED_TRACE(c.name);
        // A new directory for each case keeps rows, result files and log lines of one case out of
        // the next.
        Workdir work(GetParam());
        if (!c.setup.empty()) exec(work.database, c.setup);
        for (const auto& [name, content] : c.old_files) {
            // Old files may lie in a subdirectory, which has to exist before they are written.
            fs::create_directories((work.dir.path / name).parent_path());
            write_file(work.dir.path / name, content);
        }
        write_file(work.dir.path / "in.sql", c.input);
        auto run = run_program(work.dir.path, {"-i", "in.sql", "-o", c.output});
        // The exit status is 0 even when a statement fails or the output directory is missing;
        // such failures show in the files and the log instead.
        EXPECT_EQ(run.status, 0) << run.output;
        expect_files(work.result_files(), c.files);
        // Tells which statements really ran. With the output directory missing it is "1": the
        // first INSERT took effect although its result could not be saved, and the second was not
        // sent.
        EXPECT_EQ(work.q(), c.q);
        auto log = work.log();
        // Compares in both directions, so a success line after a failure is an error too.
        EXPECT_EQ(log.find(success_line) != std::string::npos, c.succeeds) << log;
        if (!c.log_line.empty()) {
            EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
        }
    }
}

TEST_P(QueryMode, MissingInputLogsTheGermanErrorAndRunsNothing) {
    Workdir work(GetParam());
    auto run = run_program(work.dir.path, {"-i", "missing.sql", "-o", "out.txt"});
    EXPECT_EQ(run.status, 0);
    auto log = work.log();
    EXPECT_NE(log.find("ERROR tessaro: Ungültiger Pfad missing.sql für input\n"), std::string::npos) << log;
    // The log has "SQL: " for statements that are sent, so its absence shows that none was.
    EXPECT_EQ(log.find("SQL: "), std::string::npos) << log;
    EXPECT_TRUE(work.result_files().empty());
}

TEST_P(QueryMode, InputThatCannotBeReadAsUtf8EndsWithAFailureStatus) {
    Workdir work(GetParam());
    // The byte E4 followed by "s" is not valid UTF-8. The INSERT before it is sound, so an empty
    // table afterwards shows that the whole input is checked before the first statement runs.
    write_file(work.dir.path / "in.sql", "INSERT INTO q (n) VALUES (1);SELECT 'K\xe4se'");
    // A directory can be named as input but not read as a file. It does not count as a result,
    // since result_files() passes over directories.
    fs::create_directory(work.dir.path / "in.d");
    for (const char* input : {"in.sql", "in.d"}) {
        SCOPED_TRACE(input);
        auto run = run_program(work.dir.path, {"-i", input, "-o", "out.txt"});
        // Unlike a missing input file, which ends with status 0, unreadable input must end with a
        // failure, and the output must name the file.
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(input), std::string::npos) << run.output;
        EXPECT_EQ(work.q(), "");
        EXPECT_TRUE(work.result_files().empty());
        EXPECT_EQ(work.log().find("SQL: "), std::string::npos);
    }
}

// Runs each test above once per driver, with the driver's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Drivers, QueryMode, ::testing::Values(Driver::sandbox, Driver::sqlite),
                         [](const auto& info) { return info.param == Driver::sandbox ? "Sandbox" : "SQLite"; });

}  // namespace
}  // namespace tessaro::test
