// The sandbox driver through the real driver manager (unixODBC), on SQLite files made here.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string driver_path = TESSARO_BINARY_DIR "/sandbox/libtessaro_sandbox_odbc.so";

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

struct Diag {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

Diag first_diag(SQLSMALLINT type, SQLHANDLE handle) {
    Diag d;
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &d.native, message, sizeof message, &length))) {
        d.state = reinterpret_cast<char*>(state);
        d.message = reinterpret_cast<char*>(message);
    }
    return d;
}

struct Outcome {
    std::vector<Row> rows;
    SQLSMALLINT columns = 0;
    SQLLEN row_count = -1;
    std::optional<Diag> error;
};

// Reads a column as the service does: pieces of up to 512 bytes, joined.
std::optional<Value> read_value(SQLHSTMT stmt, SQLUSMALLINT column, int* pieces = nullptr) {
    std::string value;
    char buffer[512];
    for (int piece = 0;; ++piece) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) {
            if (pieces != nullptr) *pieces = piece;
            return value;
        }
        if (!SQL_SUCCEEDED(rc)) return std::nullopt;
        if (indicator == SQL_NULL_DATA) {
            if (pieces != nullptr) *pieces = piece + 1;
            return Value{};
        }
        if (rc == SQL_SUCCESS_WITH_INFO) {
            EXPECT_EQ(first_diag(SQL_HANDLE_STMT, stmt).state, "01004");
            EXPECT_GT(indicator, static_cast<SQLLEN>(sizeof buffer - 1)) << "length left to read";
            value.append(buffer, sizeof buffer - 1);
        } else {
            EXPECT_EQ(indicator, static_cast<SQLLEN>(std::strlen(buffer)));
            value.append(buffer, static_cast<std::size_t>(indicator));
        }
    }
}

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { close(); }

    // Connects; returns the connection diagnostic on failure.
    std::optional<Diag> open(const std::string& database, const std::string& extra = "") {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        const std::string text =
            "Driver={" + driver_path + "};Server=localhost;Port=5000;Database=" + database + ";Uid=sa;Pwd=;" + extra;
        const SQLRETURN rc =
            SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS,
                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            Diag d = first_diag(SQL_HANDLE_DBC, dbc_);
            close();
            return d;
        }
        connected_ = true;
        return std::nullopt;
    }

    void close() {
        if (connected_) SQLDisconnect(dbc_);
        connected_ = false;
        if (dbc_ != SQL_NULL_HANDLE) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        if (env_ != SQL_NULL_HANDLE) SQLFreeHandle(SQL_HANDLE_ENV, env_);
        dbc_ = env_ = SQL_NULL_HANDLE;
    }

    // Runs one statement with text parameters (windows-1252 bytes, or NULL) and reads every row.
    Outcome run(const std::string& sql, const std::vector<Value>& params = {}) {
        Outcome out;
        SQLHSTMT stmt = SQL_NULL_HANDLE;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt)));
        std::vector<std::string> texts;
        std::vector<SQLLEN> lengths(params.size());
        texts.reserve(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            texts.push_back(params[i].value_or(""));
            lengths[i] = params[i] ? static_cast<SQLLEN>(texts[i].size()) : SQL_NULL_DATA;
            SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             texts[i].size() + 1, 0, texts[i].data(), static_cast<SQLLEN>(texts[i].size() + 1),
                             &lengths[i]);
        }
        SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        if (!SQL_SUCCEEDED(rc)) {
            out.error = first_diag(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return out;
        }
        SQLNumResultCols(stmt, &out.columns);
        SQLRowCount(stmt, &out.row_count);
        if (out.columns > 0) {
            while ((rc = SQLFetch(stmt)) != SQL_NO_DATA) {
                if (!SQL_SUCCEEDED(rc)) {
                    out.error = first_diag(SQL_HANDLE_STMT, stmt);
                    break;
                }
                Row row;
                for (SQLSMALLINT c = 1; c <= out.columns; ++c) {
                    auto value = read_value(stmt, static_cast<SQLUSMALLINT>(c));
                    if (!value) {
                        out.error = first_diag(SQL_HANDLE_STMT, stmt);
                        break;
                    }
                    row.push_back(*value);
                }
                out.rows.push_back(std::move(row));
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }

    SQLHDBC dbc() const { return dbc_; }

private:
    SQLHENV env_ = SQL_NULL_HANDLE;
    SQLHDBC dbc_ = SQL_NULL_HANDLE;
    bool connected_ = false;
};

void sqlite_exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The first column of every row, read with the sqlite3 API (typeof or text).
std::vector<std::string> sqlite_column(const std::string& path, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out.emplace_back(text != nullptr ? text : "<null>");
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

constexpr const char* schema = R"sql(
BEGIN;
CREATE TABLE Rehamittel (REHANR INTEGER PRIMARY KEY, WARENGRUPPENR INTEGER, STATUS INTEGER, lagerortnr INTEGER,
                         REGISTERNUMMER VARCHAR(20), inventarnr VARCHAR(20), neuwert MONEY);
CREATE TABLE Warengruppe (WarengruppeNr INTEGER PRIMARY KEY, Name VARCHAR(40));
CREATE TABLE REHASTATUS (STATUS INTEGER PRIMARY KEY, BEZEICHNUNG VARCHAR(40));
CREATE TABLE Lagerort (LagerortNr INTEGER PRIMARY KEY, Bez VARCHAR(40));
CREATE TABLE Kunden (KundenNr INTEGER PRIMARY KEY, NAME1 VARCHAR(40), NAME2 VARCHAR(40), KKNR INTEGER,
                     VerordnerNr INTEGER, KGEBDAT DATETIME);
CREATE TABLE Kostentraeger (KTNr INTEGER PRIMARY KEY, IKNr VARCHAR(9), KTGruppeNr INTEGER);
CREATE TABLE KtGruppe (KTGruppeNr INTEGER PRIMARY KEY, Bez VARCHAR(40));
CREATE TABLE verordner (VerordnerNr INTEGER PRIMARY KEY, VA_NR VARCHAR(20));
CREATE TABLE AuftragStatusProtokoll (AuftragNr INTEGER, AuftragStatProtTransNr INTEGER, AuftragStatusNr_von INTEGER,
                                     aktionkz INTEGER);
CREATE TABLE WVZusatz (WVZusatzNr INTEGER PRIMARY KEY, WVGruppeNr INTEGER);
CREATE TABLE Texte (Nr INTEGER PRIMARY KEY, Inhalt TEXT);
CREATE TABLE Preise (Nr INTEGER PRIMARY KEY, Betrag MONEY, Satz DECIMAL(5,2), Faktor REAL, Menge NUMERIC);

INSERT INTO Rehamittel VALUES (1, 10, 1, 5, 'R-1', 'I-1', 1234.5), (2, NULL, 9, NULL, 'R-2', NULL, NULL);
INSERT INTO Warengruppe VALUES (10, 'Rollstühle');
INSERT INTO REHASTATUS VALUES (1, 'verfügbar');
INSERT INTO Lagerort VALUES (5, 'Keller');
INSERT INTO Kunden VALUES (1, 'Müller', 'Anna', 100, 7, '1950-01-01'), (2, 'Maier', 'Bob', NULL, NULL, NULL),
                          (3, 'müller', 'Carl', 101, NULL, NULL);
INSERT INTO Kostentraeger VALUES (100, '123456789', 1), (101, '987', NULL);
INSERT INTO KtGruppe VALUES (1, 'GKV');
INSERT INTO verordner VALUES (7, 'VA7');
INSERT INTO AuftragStatusProtokoll VALUES (555, 1, NULL, 0), (555, 2, 3, 0), (555, 3, 4, 1);
INSERT INTO Preise VALUES (1, 12.5, 19, 0.5, 3), (2, 12, 7.25, 2, 2.5), (3, 0.1, 0, 1e-7, NULL);
COMMIT;
)sql";

class SandboxDriver : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sandbox_driver_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        db_ = (dir_ / "sandbox.db").string();
        sqlite_exec(db_, schema);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::unique_ptr<Session> session(const std::string& extra = "") {
        auto s = std::make_unique<Session>();
        const auto error = s->open(db_, extra);
        EXPECT_FALSE(error) << error->state << " " << error->message;
        return s;
    }

    fs::path dir_;
    std::string db_;
};

Value v(const char* text) { return text != nullptr ? Value(text) : Value(); }

struct QueryCase {
    const char* name;
    std::string sql;
    std::vector<Value> params;
    std::vector<Row> rows;
};

TEST_F(SandboxDriver, RunsTheDialectTheServiceSends) {
    const Value null;
    const std::string rehamittel =
        "SELECT rm.REHANR, w.Name, rs.BEZEICHNUNG, l.Bez FROM Rehamittel rm, Warengruppe w, REHASTATUS rs, Lagerort l "
        "WHERE w.WarengruppeNr =* rm.WARENGRUPPENR AND rs.STATUS =* rm.STATUS AND l.LagerortNr =* rm.lagerortnr "
        "AND rm.REHANR = ?";
    const std::vector<QueryCase> cases = {
        {"outer joins keep the aid without group, status and place",
         rehamittel,
         {v("2")},
         {{v("2"), null, null, null}}},
        {"outer joins find the joined rows",
         rehamittel,
         {v("1")},
         {{v("1"), v("Rollst\xfchle"),
           v("verf\xfc"
             "gbar"),
           v("Keller")}}},
        {"outer joins, text column compared with a parameter",
         "SELECT rm.REHANR, w.Name FROM Rehamittel rm, Warengruppe w WHERE w.WarengruppeNr =* rm.WARENGRUPPENR AND "
         "rm.REGISTERNUMMER = ?",
         {v("R-2")},
         {{v("2"), null}}},
        {"chained outer joins with LIKE, order kept",
         "SELECT k.KundenNr, kt.IKNr, g.Bez, v.VA_NR FROM Kunden k, Kostentraeger kt, KtGruppe g, verordner v WHERE "
         "kt.KTNr =* k.KKNR AND g.KTGruppeNr =* kt.KTGruppeNr AND v.VerordnerNr =* k.VerordnerNr AND k.NAME1 LIKE ? "
         "ORDER BY k.KundenNr",
         {v("M%")},
         {{v("1"), v("123456789"), v("GKV"), v("VA7")}, {v("2"), null, null, null}}},
        {"outer joins alone select every row",
         "SELECT k.KundenNr, kt.IKNr, g.Bez, v.VA_NR FROM Kunden k, Kostentraeger kt, KtGruppe g, verordner v WHERE "
         "kt.KTNr =* k.KKNR AND g.KTGruppeNr =* kt.KTGruppeNr AND v.VerordnerNr =* k.VerordnerNr",
         {},
         {{v("1"), v("123456789"), v("GKV"), v("VA7")}, {v("2"), null, null, null}, {v("3"), v("987"), null, null}}},
        {"chained outer joins written in reverse order",
         "SELECT k.KundenNr, kt.IKNr, g.Bez FROM Kunden k, Kostentraeger kt, KtGruppe g WHERE g.KTGruppeNr =* "
         "kt.KTGruppeNr AND kt.KTNr =* k.KKNR AND k.KundenNr = 3",
         {},
         {{v("3"), v("987"), null}}},
        {"inner join beside an outer join",
         "SELECT k.KundenNr, p.IKNr, p.KTGruppeNr, g.Bez FROM Kunden k, Kostentraeger p, KtGruppe g WHERE p.KTNr = "
         "k.KKNR AND g.KTGruppeNr =* p.KTGruppeNr AND k.KundenNr = ?",
         {v("3")},
         {{v("3"), v("987"), null, null}}},
        {"inner join drops a customer without payer",
         "SELECT k.KundenNr FROM Kunden k, Kostentraeger p, KtGruppe g WHERE p.KTNr = k.KKNR AND g.KTGruppeNr =* "
         "p.KTGruppeNr AND k.KundenNr = 2",
         {},
         {}},
        {"left outer join written *=",
         "SELECT rm.REHANR, w.Name FROM Rehamittel rm, Warengruppe w WHERE rm.WARENGRUPPENR *= w.WarengruppeNr "
         "ORDER BY rm.REHANR",
         {},
         {{v("1"), v("Rollst\xfchle")}, {v("2"), null}}},
        {"parameters keep their order when conditions move",
         "SELECT ?, rm.REHANR FROM Rehamittel rm, Warengruppe w WHERE rm.REGISTERNUMMER = ? AND w.WarengruppeNr =* "
         "rm.WARENGRUPPENR",
         {v("tag"), v("R-2")},
         {{v("tag"), v("2")}}},
        {"TOP with outer joins",
         "SELECT TOP 1 rm.REHANR, w.Name FROM Rehamittel rm, Warengruppe w WHERE w.WarengruppeNr =* rm.WARENGRUPPENR "
         "ORDER BY rm.REHANR DESC",
         {},
         {{v("2"), null}}},
        {"TOP 1 with ORDER BY",
         "SELECT TOP 1 AuftragStatusNr_von, AuftragStatProtTransNr FROM AuftragStatusProtokoll WHERE AuftragNr = 555 "
         "AND aktionkz = 0 ORDER BY AuftragStatProtTransNr DESC",
         {},
         {{v("3"), v("2")}}},
        {"TOP in a subquery",
         "SELECT count(*) FROM (SELECT TOP 2 AuftragNr FROM AuftragStatusProtokoll) x",
         {},
         {{v("2")}}},
        {"brackets, mixed case, Left Join over lines",
         "Select\n     [rehamittel].[rehanr],\n     [Warengruppe].[Name]\nFrom\n     [REHAMITTEL] Left Join\n     "
         "[warengruppe] On  [Warengruppe].[WarengruppeNr] =\n             [Rehamittel].WARENGRUPPENR\nWhere\n    "
         "[Rehamittel].[REHANR] = 1",
         {},
         {{v("1"), v("Rollst\xfchle")}}},
        {"MAX + 1 of an empty table is NULL", "SELECT Max(f.WVZusatzNr) + 1 FROM WVZusatz f", {}, {{null}}},
        {"LIKE is case-sensitive", "SELECT KundenNr FROM Kunden WHERE NAME1 LIKE 'm%'", {}, {{v("3")}}},
        {"double quotes make a text", "SELECT KundenNr FROM Kunden WHERE NAME2 = \"Anna\"", {}, {{v("1")}}},
        {"isnull",
         "SELECT isnull(KGEBDAT, 'leer') FROM Kunden WHERE KundenNr IN (1, 2) ORDER BY KundenNr",
         {},
         {{v("1950-01-01")}, {v("leer")}}},
        {"text parameter against a whole-number column",
         "SELECT KundenNr FROM Kunden WHERE KundenNr = ?",
         {v("2")},
         {{v("2")}}},
        {"parameter first in the comparison",
         "SELECT k.KundenNr FROM Kunden k WHERE ? = k.KundenNr",
         {v("+3")},
         {{v("3")}}},
        {"NULL parameter matches nothing", "SELECT KundenNr FROM Kunden WHERE KundenNr = ?", {null}, {}},
        {"money, decimal, real and numeric columns",
         "SELECT Betrag, Satz, Faktor, Menge FROM Preise ORDER BY Nr",
         {},
         {{v("12.50"), v("19.00"), v("0.5"), v("3")},
          {v("12.00"), v("7.25"), v("2.0"), v("2.5")},
          {v("0.10"), v("0.00"), v("0.0000001"), null}}},
        {"computed number", "SELECT 7 * 3, 1.5 + 1, 'x' || 'y'", {}, {{v("21"), v("2.5"), v("xy")}}},
        {"line comment after TOP target",
         "SELECT TOP 1 KundenNr FROM Kunden ORDER BY KundenNr -- first\n",
         {},
         {{v("1")}}},
    };
    auto s = session();
    for (const QueryCase& c : cases) {
        const Outcome out = s->run(c.sql, c.params);
        ASSERT_FALSE(out.error) << c.name << ": " << out.error->state << " " << out.error->message;
        EXPECT_EQ(out.rows, c.rows) << c.name;
    }
}

TEST_F(SandboxDriver, WritesWithParametersAndCountsRows) {
    auto s = session();
    Outcome out = s->run("INSERT INTO Kunden (KundenNr, NAME1, NAME2, KKNR) VALUES (?, ?, ?, ?)",
                         {v("10"), v("Neu"), v(""), v(nullptr)});
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.columns, 0);
    EXPECT_EQ(out.row_count, 1);
    // the number went in as a number, the empty text stayed a text, NULL stayed NULL
    EXPECT_EQ(
        sqlite_column(
            db_,
            "SELECT typeof(KundenNr) || '/' || typeof(NAME2) || '/' || typeof(KKNR) FROM Kunden WHERE KundenNr = 10"),
        std::vector<std::string>{"integer/text/null"});

    out = s->run("UPDATE Kunden SET NAME2 = ? WHERE KundenNr > ?", {v("x"), v("1")});
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.row_count, 3);
    // assignment targets qualified by their table, bracketed or not
    out = s->run("UPDATE [Kunden] SET [Kunden].[NAME2] = ?, Kunden.NAME1 = 'q' WHERE Kunden.KundenNr = ?",
                 {v("z"), v("10")});
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.row_count, 1);
    EXPECT_EQ(sqlite_column(db_, "SELECT NAME1 || NAME2 FROM Kunden WHERE KundenNr = 10"),
              std::vector<std::string>{"qz"});
    out = s->run("UPDATE Kunden SET NAME2 = 'y' WHERE KundenNr = 999");
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.row_count, 0);
    EXPECT_EQ(out.columns, 0);
    out = s->run("DELETE FROM Kunden WHERE KundenNr = 10");
    EXPECT_EQ(out.row_count, 1);
}

TEST_F(SandboxDriver, KeepsNullApartFromTheEmptyText) {
    sqlite_exec(db_, "INSERT INTO Texte VALUES (1, NULL), (2, '')");
    auto s = session();
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, s->dbc(), &stmt)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT Inhalt FROM Texte ORDER BY Nr", SQL_NTS)));
    char buffer[16];
    SQLLEN indicator = 0;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
    EXPECT_EQ(indicator, SQL_NULL_DATA);
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_NO_DATA);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
    EXPECT_EQ(indicator, 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_NO_DATA);
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(SandboxDriver, ReadsLongValuesPieceByPiece) {
    struct Case {
        std::size_t length;
        int pieces;
    };
    const std::vector<Case> cases = {{0, 1}, {1, 1}, {511, 1}, {512, 2}, {513, 2}, {1022, 2}, {1023, 3}, {2000, 4}};
    std::string inserts;
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 1; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
        if (c.length > 0) text += "€";
        inserts += "INSERT INTO Texte VALUES (" + std::to_string(c.length) + ", '" + text + "');";
    }
    sqlite_exec(db_, inserts);
    auto s = session();
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, s->dbc(), &stmt)));
    // every value ends with the euro sign: three bytes in SQLite, one on the wire
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT Nr, Inhalt FROM Texte ORDER BY Nr", SQL_NTS)));
    for (const Case& c : cases) {
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        int pieces = 0;
        const auto value = read_value(stmt, 2, &pieces);
        ASSERT_TRUE(value && *value) << c.length;
        std::string expected;
        for (std::size_t i = 1; i < c.length; ++i) expected.push_back(static_cast<char>('a' + i % 26));
        if (c.length > 0) expected += "\x80";
        EXPECT_EQ(**value, expected) << c.length;
        EXPECT_EQ(pieces, c.length == 0 ? 1 : c.pieces) << c.length;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(SandboxDriver, SpeaksWindows1252OnTheWire) {
    auto s = session();
    // parameter and statement text arrive in windows-1252 and are stored as UTF-8
    Outcome out = s->run("INSERT INTO Texte (Nr, Inhalt) VALUES (?, ?)", {v("1"), v("Gr\xfc\xdf"
                                                                                    "e \x80 5 \x84quoted\x93")});
    ASSERT_FALSE(out.error) << out.error->message;
    out = s->run("INSERT INTO Texte (Nr, Inhalt) VALUES (2, '\xc4rger \x80')");
    ASSERT_FALSE(out.error) << out.error->message;
    sqlite_exec(db_, "INSERT INTO Texte VALUES (3, 'Ω and €')");
    EXPECT_EQ(sqlite_column(db_, "SELECT Inhalt FROM Texte ORDER BY Nr"),
              (std::vector<std::string>{"Grüße € 5 „quoted“", "Ärger €", "Ω and €"}));
    // and leave as windows-1252; what it cannot hold becomes a character reference
    out = s->run("SELECT Inhalt FROM Texte ORDER BY Nr");
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.rows, (std::vector<Row>{{v("Gr\xfc\xdf"
                                             "e \x80 5 \x84quoted\x93")},
                                          {v("\xc4rger \x80")},
                                          {v("&#937; and \x80")}}));
    // a comparison with a windows-1252 parameter finds the UTF-8 text
    out = s->run("SELECT Nr FROM Texte WHERE Inhalt LIKE ?", {v("%\x80")});
    EXPECT_EQ(out.rows, (std::vector<Row>{{v("2")}, {v("3")}}));
}

TEST_F(SandboxDriver, RunsEverySemicolonSeparatedStatement) {
    auto s = session();
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, s->dbc(), &stmt)));
    ASSERT_EQ(SQLExecDirect(stmt, (SQLCHAR*)"SELECT 1; UPDATE Kunden SET NAME2 = 'z'; SELECT 2;", SQL_NTS),
              SQL_SUCCESS);
    char buffer[8];
    SQLLEN indicator = 0;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
    EXPECT_STREQ(buffer, "1");
    ASSERT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);
    SQLSMALLINT columns = -1;
    SQLLEN rows = 0;
    SQLNumResultCols(stmt, &columns);
    SQLRowCount(stmt, &rows);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(rows, 3);
    ASSERT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
    EXPECT_STREQ(buffer, "2");
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);

    // a statement of blanks alone is no error and has no result set
    const Outcome blank = s->run("\n");
    EXPECT_FALSE(blank.error);
    EXPECT_EQ(blank.columns, 0);
}

TEST_F(SandboxDriver, ReportsErrorsWithTheirSqlstate) {
    struct Case {
        const char* name;
        std::string sql;
        std::vector<Value> params;
        const char* state;
    };
    const std::vector<Case> cases = {
        {"syntax", "SELEKT 1", {}, "42000"},
        {"unknown table", "SELECT * FROM Nirgendwo", {}, "42S02"},
        {"unknown column", "SELECT Nirgendwo FROM Kunden", {}, "42S22"},
        {"duplicate key", "INSERT INTO Kunden (KundenNr) VALUES (1)", {}, "23000"},
        {"text that is no number against a number column",
         "SELECT rm.REHANR FROM Rehamittel rm, Warengruppe w WHERE w.WarengruppeNr =* rm.WARENGRUPPENR AND rm.REHANR = "
         "?",
         {v("12a")},
         "22018"},
        {"decimal text against a whole-number column",
         "SELECT KundenNr FROM Kunden WHERE KundenNr = ?",
         {v("1.5")},
         "22018"},
        {"empty text against a whole-number column", "UPDATE Kunden SET KKNR = ? WHERE KundenNr = 1", {v("")}, "22018"},
        {"text into a whole-number column",
         "INSERT INTO Kunden (KundenNr, NAME1) VALUES (?, ?)",
         {v("x"), v("y")},
         "22018"},
        {"text against a money column", "SELECT Nr FROM Preise WHERE Betrag = ?", {v("zwölf")}, "22018"},
        {"unbound parameter", "SELECT KundenNr FROM Kunden WHERE KundenNr = ?", {}, "07002"},
        {"outer join under OR",
         "SELECT k.KundenNr FROM Kunden k, Kostentraeger kt WHERE kt.KTNr =* k.KKNR OR k.KundenNr = 1",
         {},
         "0A000"},
        {"LOCK TABLE outside a transaction", "LOCK TABLE WVZusatz IN EXCLUSIVE MODE", {}, "25000"},
    };
    auto s = session();
    for (const Case& c : cases) {
        const Outcome out = s->run(c.sql, c.params);
        ASSERT_TRUE(out.error) << c.name;
        EXPECT_EQ(out.error->state, c.state) << c.name << ": " << out.error->message;
        EXPECT_FALSE(out.error->message.empty()) << c.name;
        EXPECT_NE(out.error->native, 0) << c.name;
    }
    // the failed insert left nothing behind, the session goes on
    EXPECT_EQ(sqlite_column(db_, "SELECT count(*) FROM Kunden"), std::vector<std::string>{"3"});
    EXPECT_FALSE(s->run("SELECT 1").error);
    // an unknown table in LOCK TABLE
    ASSERT_FALSE(s->run("BEGIN TRANSACTION").error);
    const Outcome lock = s->run("LOCK TABLE Nirgendwo IN EXCLUSIVE MODE");
    ASSERT_TRUE(lock.error);
    EXPECT_EQ(lock.error->state, "42S02");
}

TEST_F(SandboxDriver, DiagnosticFieldsReachTheApplication) {
    auto s = session();
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, s->dbc(), &stmt)));
    ASSERT_EQ(SQLExecDirect(stmt, (SQLCHAR*)"SELECT * FROM Nirgendwo", SQL_NTS), SQL_ERROR);
    SQLINTEGER count = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_NUMBER, &count, 0, nullptr)));
    EXPECT_EQ(count, 1);
    char state[6] = {};
    SQLSMALLINT length = 0;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLGetDiagField(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_SQLSTATE, state, sizeof state, &length)));
    EXPECT_STREQ(state, "42S02");
    char message[256] = {};
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetDiagField(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_MESSAGE_TEXT, message, sizeof message, &length)));
    EXPECT_NE(std::string(message).find("Nirgendwo"), std::string::npos) << message;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(SandboxDriver, RefusesAMissingDatabaseFile) {
    Session s;
    const auto error = s.open((dir_ / "missing.db").string());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->state, "08001");
    EXPECT_NE(error->message.find("missing.db"), std::string::npos) << error->message;
    EXPECT_FALSE(fs::exists(dir_ / "missing.db"));

    // a file that is no database
    sqlite_exec((dir_ / "empty.db").string(), "");
    {
        std::FILE* f = std::fopen((dir_ / "junk.db").c_str(), "w");
        std::fputs("this is not a database file, just some text that is long enough to be read", f);
        std::fclose(f);
    }
    Session junk;
    const auto junk_error = junk.open((dir_ / "junk.db").string());
    ASSERT_TRUE(junk_error);
    EXPECT_EQ(junk_error->state, "08001");
}

TEST_F(SandboxDriver, TableLockMakesTheSecondSessionWait) {
    auto first = session();
    ASSERT_FALSE(first->run("BEGIN TRANSACTION").error);
    ASSERT_FALSE(first->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE").error);
    auto second = session();  // connecting is not held up by the lock
    const Outcome max1 = first->run("SELECT MAX(WVZusatzNr) FROM WVZusatz");
    ASSERT_EQ(max1.rows, (std::vector<Row>{{Value{}}}));

    std::atomic<bool> locking{false}, locked{false};
    Outcome seen;
    std::thread other([&] {
        EXPECT_FALSE(second->run("BEGIN TRANSACTION").error);
        locking = true;
        const Outcome lock = second->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE");
        locked = true;
        EXPECT_FALSE(lock.error) << lock.error->message;
        seen = second->run("SELECT MAX(WVZusatzNr) FROM WVZusatz");
        EXPECT_FALSE(second->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (3, 1)").error);
        EXPECT_FALSE(second->run("COMMIT").error);
    });
    while (!locking) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the second session reach its wait
    EXPECT_FALSE(locked) << "the second session got the lock while the first held it";
    ASSERT_FALSE(first->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (2, 1)").error);
    ASSERT_FALSE(first->run("COMMIT").error);
    other.join();
    EXPECT_EQ(seen.rows, (std::vector<Row>{{v("2")}})) << "the second session sees the first one's row";
    EXPECT_EQ(sqlite_column(db_, "SELECT WVZusatzNr FROM WVZusatz ORDER BY 1"), (std::vector<std::string>{"2", "3"}));
}

TEST_F(SandboxDriver, LockWaitEndsWithATimeout) {
    auto holder = session();
    auto waiter = session("LockWait=1;");
    ASSERT_FALSE(holder->run("BEGIN TRANSACTION").error);
    ASSERT_FALSE(holder->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE").error);
    ASSERT_FALSE(waiter->run("BEGIN TRANSACTION").error);
    Outcome out = waiter->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->state, "HYT00");
    // a write outside a transaction waits the same way
    out = waiter->run("COMMIT");
    EXPECT_FALSE(out.error);
    out = waiter->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (9, 1)");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->state, "HYT00");
    // reads go on and see the last committed state
    out = waiter->run("SELECT count(*) FROM Kunden");
    EXPECT_EQ(out.rows, (std::vector<Row>{{v("3")}}));
}

// BEGIN TRANSACTION takes no lock: a transaction that has only read holds nobody up, and what it
// reads is what others committed. The write lock comes with LOCK TABLE or the first write.
TEST_F(SandboxDriver, BeginTransactionTakesNoLock) {
    auto reader = session();
    auto writer = session("LockWait=1;");
    ASSERT_FALSE(reader->run("BEGIN TRANSACTION").error);
    EXPECT_EQ(reader->run("SELECT count(*) FROM WVZusatz").rows, (std::vector<Row>{{v("0")}}));
    const Outcome outside = writer->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (1, 1)");
    EXPECT_FALSE(outside.error) << outside.error->message;
    ASSERT_FALSE(writer->run("BEGIN TRANSACTION").error);
    const Outcome locked = writer->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE");
    EXPECT_FALSE(locked.error) << locked.error->message;
    ASSERT_FALSE(writer->run("COMMIT").error);
    ASSERT_FALSE(reader->run("COMMIT").error);

    // The first write of a transaction waits for the lock like LOCK TABLE does.
    ASSERT_FALSE(reader->run("BEGIN TRANSACTION").error);
    ASSERT_FALSE(reader->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE").error);
    ASSERT_FALSE(writer->run("BEGIN TRANSACTION").error);
    const auto start = std::chrono::steady_clock::now();
    const Outcome waited = writer->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (2, 1)");
    ASSERT_TRUE(waited.error);
    EXPECT_EQ(waited.error->state, "HYT00");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "it did not wait";
    EXPECT_EQ(sqlite_column(db_, "SELECT WVZusatzNr FROM WVZusatz"), std::vector<std::string>{"1"});
}

// A transaction that read before it took the lock cannot wait for it (two such sessions would
// wait for each other): when another session holds the lock or has written since that read, its
// LOCK TABLE or first write is refused at once as a deadlock victim, and it has written nothing.
TEST_F(SandboxDriver, ReadingBeforeTheLockEndsAsADeadlockVictim) {
    struct Case {
        const char* name;
        const char* write;  // the late lock or the first write
    };
    const std::vector<Case> cases = {
        {"lock after a read", "LOCK TABLE WVZusatz IN EXCLUSIVE MODE"},
        {"write after a read", "INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (8, 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto late = session();
        auto holder = session();
        ASSERT_FALSE(late->run("BEGIN TRANSACTION").error);
        ASSERT_FALSE(late->run("SELECT count(*) FROM WVZusatz").error);
        // the lock held by another session
        ASSERT_FALSE(holder->run("BEGIN TRANSACTION").error);
        ASSERT_FALSE(holder->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE").error);
        const auto start = std::chrono::steady_clock::now();
        Outcome out = late->run(c.write);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->state, "40001");
        EXPECT_EQ(out.error->native, 1205);
        EXPECT_TRUE(out.error->message.starts_with("Your server command encountered a deadlock situation."))
            << out.error->message;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "it waited";
        // the lock given back after a commit in between: still refused, the read is out of date
        ASSERT_FALSE(holder->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (9, 1)").error);
        ASSERT_FALSE(holder->run("COMMIT").error);
        out = late->run(c.write);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->state, "40001");
        late.reset();
        EXPECT_EQ(sqlite_column(db_, "SELECT WVZusatzNr FROM WVZusatz"), std::vector<std::string>{"9"});
        sqlite_exec(db_, "DELETE FROM WVZusatz");
    }
    // Without another writer in between, reading first and locking then works.
    auto alone = session();
    ASSERT_FALSE(alone->run("BEGIN TRANSACTION").error);
    ASSERT_FALSE(alone->run("SELECT count(*) FROM WVZusatz").error);
    EXPECT_FALSE(alone->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE").error);
    EXPECT_FALSE(alone->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (4, 1)").error);
    EXPECT_FALSE(alone->run("COMMIT").error);
    EXPECT_EQ(sqlite_column(db_, "SELECT WVZusatzNr FROM WVZusatz"), std::vector<std::string>{"4"});
}

TEST_F(SandboxDriver, DisconnectWithoutCommitDiscardsTheTransaction) {
    {
        auto s = session();
        ASSERT_FALSE(s->run("BEGIN TRANSACTION").error);
        ASSERT_FALSE(s->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE").error);
        ASSERT_FALSE(s->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (5, 1)").error);
        EXPECT_EQ(s->run("SELECT count(*) FROM WVZusatz").rows, (std::vector<Row>{{v("1")}}));
    }
    EXPECT_EQ(sqlite_column(db_, "SELECT count(*) FROM WVZusatz"), std::vector<std::string>{"0"});
    // and the lock is gone with the session
    auto next = session("LockWait=1;");
    ASSERT_FALSE(next->run("BEGIN TRANSACTION").error);
    EXPECT_FALSE(next->run("LOCK TABLE WVZusatz IN EXCLUSIVE MODE").error);
    EXPECT_FALSE(next->run("COMMIT").error);
    // COMMIT without a transaction is no error, and statements commit by themselves
    EXPECT_FALSE(next->run("COMMIT").error);
    EXPECT_FALSE(next->run("INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (6, 1)").error);
    EXPECT_EQ(sqlite_column(db_, "SELECT count(*) FROM WVZusatz"), std::vector<std::string>{"1"});
}

// The driver keeps the SQLite connection of an ended session for the next one on the same file;
// each session still starts as on a new connection.
TEST_F(SandboxDriver, EachSessionStartsAsOnANewConnection) {
    {
        auto s = session();
        ASSERT_FALSE(s->run("CREATE TEMP TABLE scratch (n INTEGER)").error);
        ASSERT_FALSE(s->run("PRAGMA case_sensitive_like=OFF").error);
        ASSERT_FALSE(s->run("SELECT count(*) FROM Texte").error);
    }
    {
        auto s = session();
        const Outcome scratch = s->run("SELECT n FROM scratch");
        ASSERT_TRUE(scratch.error);
        EXPECT_EQ(scratch.error->state, "42S02");
        EXPECT_EQ(s->run("SELECT KundenNr FROM Kunden WHERE NAME1 LIKE 'm%'").rows, (std::vector<Row>{{v("3")}}));
    }
    // A column whose type another connection changed meanwhile is converted by its new type.
    sqlite_exec(db_, "DROP TABLE Texte; CREATE TABLE Texte (Nr VARCHAR(10), Inhalt TEXT)");
    {
        auto s = session();
        const Outcome out = s->run("SELECT Inhalt FROM Texte WHERE Nr = ?", {v("abc")});
        ASSERT_FALSE(out.error) << out.error->message;
        EXPECT_TRUE(out.rows.empty());
    }
}

// A database file replaced under its name while the driver keeps a connection to the old one (as
// scripts/sandbox-db does: the old log files removed, the new file renamed into place).
TEST_F(SandboxDriver, ReplacedDatabaseFileIsTheOneUsed) {
    auto old_session = session();
    ASSERT_FALSE(old_session->run("SELECT count(*) FROM Kunden").error);
    const std::string other = (dir_ / "other.db").string();
    sqlite_exec(other, "CREATE TABLE Texte (Nr INTEGER PRIMARY KEY, Inhalt TEXT)");
    fs::remove(db_ + "-wal");
    fs::remove(db_ + "-shm");
    fs::rename(other, db_);
    {
        auto s = session();
        ASSERT_FALSE(s->run("INSERT INTO Texte (Nr, Inhalt) VALUES (1, 'neu')").error);
        EXPECT_EQ(s->run("SELECT count(*) FROM Kunden").error.value_or(Diag{}).state, "42S02");
    }
    old_session.reset();  // the old file's connection ends after the new file's
    {
        auto s = session();
        EXPECT_EQ(s->run("SELECT Inhalt FROM Texte").rows, (std::vector<Row>{{v("neu")}}));
    }
    EXPECT_EQ(sqlite_column(db_, "SELECT Inhalt FROM Texte"), std::vector<std::string>{"neu"});
}

TEST_F(SandboxDriver, DisconnectEndsOpenStatements) {
    auto s = session();
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, s->dbc(), &stmt)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT KundenNr FROM Kunden", SQL_NTS)));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    s->close();  // the statement with its open cursor goes with the connection
    EXPECT_EQ(sqlite_column(db_, "SELECT count(*) FROM Kunden"), std::vector<std::string>{"3"});
}

TEST_F(SandboxDriver, NestedBeginNeedsAsManyCommits) {
    auto s = session();
    for (const char* sql : {"BEGIN TRANSACTION", "BEGIN TRAN", "LOCK TABLE WVZusatz IN EXCLUSIVE MODE",
                            "INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES (1, 1)", "COMMIT TRANSACTION"})
        ASSERT_FALSE(s->run(sql).error) << sql;
    EXPECT_EQ(sqlite_column(db_, "SELECT count(*) FROM WVZusatz"), std::vector<std::string>{"0"});
    ASSERT_FALSE(s->run("COMMIT").error);
    EXPECT_EQ(sqlite_column(db_, "SELECT count(*) FROM WVZusatz"), std::vector<std::string>{"1"});
}

TEST_F(SandboxDriver, ConnectionsInParallelThreads) {
    constexpr int threads = 4;
    constexpr int rows_each = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            Session s;
            const auto error = s.open(db_);
            ASSERT_FALSE(error) << error->message;
            for (int i = 0; i < rows_each; ++i) {
                const std::string nr = std::to_string(1000 + t * rows_each + i);
                const Outcome out = s.run("INSERT INTO Texte (Nr, Inhalt) VALUES (?, ?)", {v(nr.c_str()), v("t")});
                ASSERT_FALSE(out.error) << out.error->message;
                const Outcome back = s.run("SELECT Nr FROM Texte WHERE Nr = ?", {v(nr.c_str())});
                ASSERT_EQ(back.rows, (std::vector<Row>{{v(nr.c_str())}}));
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(sqlite_column(db_, "SELECT count(*) FROM Texte"),
              std::vector<std::string>{std::to_string(threads * rows_each)});
}

}  // namespace
