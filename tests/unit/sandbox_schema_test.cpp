// The sandbox business database built by scripts/sandbox-db: every table and column that the
// service's statements use exists, the counter and switch rows are there, and the sample data
// hangs together.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The build has to define TESSARO_SOURCE_DIR as a string literal. The paths to the tool and its
// SQL files start from it, so the tests do not depend on the working directory they are started
// in.
const fs::path source_dir{TESSARO_SOURCE_DIR};

// Turns a path into one single-quoted word for the shell that std::system starts, so spaces,
// dollar signs and the like reach the tool unchanged. A path a'b becomes 'a'\''b', which the shell
// reads back as a'b.
std::string quoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        // Inside single quotes the shell knows no escape character, so a quote in the path has to
        // end the quoted part, add an escaped quote and open a new quoted part.
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Runs the tool with the given arguments; returns its exit status (-1 when it did not exit).
int run_tool(const fs::path& tool, const std::string& arguments, bool quiet = false) {
    // Only the tool's own path is quoted here. The arguments go to the shell as they stand, so a
    // caller can pass several words in one string but must run each path through quoted() itself.
    std::string command = quoted(tool) + " " + arguments;
    if (quiet) {
        // The redirection comes last so that it applies to the complete command. Both streams are
        // dropped, which keeps the expected complaints of runs that are meant to fail out of the
        // test log.
        command += " >/dev/null 2>&1";
    }
    // On POSIX, std::system gives back a wait status and not the exit code. An exit code of 1
    // usually arrives as 256, so it has to be taken apart with the macros below before it is
    // compared with anything.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds a database at the given path and returns the tool's exit status, where 0 means success.
// The options are appended unquoted after the path, so one string can hold an option and its
// value, as in "--documents '/tmp/x'".
int build(const fs::path& db, const std::string& options = {}) {
    return run_tool(source_dir / "scripts" / "sandbox-db", quoted(db) + " " + options);
}

// Owns one SQLite connection for the length of a test. Its helpers report SQL errors as non-fatal
// test failures, so a test carries on with its next check after a broken statement. They can be
// const because they change the database behind the handle and not the handle itself.
class Database {
public:
    explicit Database(const fs::path& path) {
        // Without SQLITE_OPEN_CREATE a missing file is an error. With it, SQLite would quietly
        // create an empty database, and the tests would then complain about missing tables instead
        // of the missing file.
        if (sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite normally hands out a connection even when opening fails, so the message can
            // be read from it and the destructor still has to close it. The failure does not stop
            // the constructor; later calls report their own errors.
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(handle_);
        }
    }
    // Closing a null handle does nothing. sqlite3_close refuses to close while a prepared
    // statement is alive, which is why the helpers finalize their statement before they return.
    ~Database() { sqlite3_close(handle_); }
    // A copy would hold the same raw handle and close it a second time.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // First column of the first row, or nothing for no row or NULL; a statement error fails the test.
    std::optional<std::string> text(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        // The length -1 makes SQLite read up to the terminating zero. Only the first statement of
        // the string is compiled, because the pointer to the rest is not asked for.
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(handle_) << " in: " << sql;
            // After a failed prepare SQLite leaves the statement null, so there is nothing to
            // finalize on this path.
            return std::nullopt;
        }
        std::optional<std::string> value;
        // One step is enough, since the queries used here put their answer in a single row. Rows
        // after the first would be ignored.
        const int step = sqlite3_step(statement);
        // NULL has to be ruled out first, because sqlite3_column_text returns a null pointer for
        // it and a std::string must not be built from that.
        if (step == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
            // The text belongs to the statement, so it is copied into the string before the
            // finalize below releases it. SQLite converts numbers on the way: an integer 4711
            // arrives as "4711", a real 119 as "119.0".
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        } else if (step != SQLITE_ROW && step != SQLITE_DONE) {
            // SQLITE_DONE without a row is a normal result and leaves the value empty. Other codes
            // mean that the statement compiled but failed while running.
            ADD_FAILURE() << sqlite3_errmsg(handle_) << " in: " << sql;
        }
        sqlite3_finalize(statement);
        return value;
    }

    // Reads a whole number through text(). An SQL comparison arrives as 0 or 1, so a query such as
    // SELECT MAX(x) = 7 can be tested like a count. Text that does not start with a number makes
    // std::stoll throw.
    long long number(const std::string& sql) const {
        const auto value = text(sql);
        EXPECT_TRUE(value.has_value()) << "no value from: " << sql;
        // When there is no value the failure is already recorded, and -1 lets the caller continue.
        // No COUNT can return -1, so a comparison with an expected count or with at least 1 fails
        // as well.
        return value ? std::stoll(*value) : -1;
    }

    // Whether the statement compiles against this database (names resolve).
    std::optional<std::string> compile_error(const std::string& sql) const {
        // The result reads the other way round from a success flag: an empty optional means that
        // the statement compiles, and a text is SQLite's reason why it does not. The statement is
        // never stepped, so no rows are needed and no data is touched.
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr);
        // Finalizing comes before the check so that it happens on both paths. After a failed
        // prepare the statement is null and this is a no-op, so the message of the failed prepare
        // can still be read afterwards.
        sqlite3_finalize(statement);
        if (rc == SQLITE_OK) {
            return std::nullopt;
        }
        return std::string{sqlite3_errmsg(handle_)};
    }

    // For statements whose rows do not matter. Unlike text(), sqlite3_exec runs every statement in
    // the string, one after the other, and stops at the first error.
    void execute(const std::string& sql) const {
        char* error = nullptr;
        if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << error << " in: " << sql;
            // SQLite allocated the message, so it must be released with sqlite3_free and not with
            // delete or free. It has been copied into the failure text by then.
            sqlite3_free(error);
        }
    }

    // Lists the tables in name order, spelled as their CREATE TABLE statements spell them. Callers
    // that compare these names with a fixed list depend on that spelling.
    std::vector<std::string> tables() const {
        std::vector<std::string> names;
        sqlite3_stmt* statement = nullptr;
        // The name filter leaves out SQLite's internal tables, such as sqlite_sequence. If this
        // prepare failed, the statement would stay null, the first step would return an error code
        // and the list would come back empty, which the calling test treats as a failure.
        sqlite3_prepare_v2(handle_,
                           "SELECT name FROM sqlite_master WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY name",
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        return names;
    }

    // Column names of the result of a statement, in order.
    std::vector<std::string> columns(const std::string& sql) const {
        // The statement is only compiled, so the names are available even when the table holds no
        // rows. A statement that does not compile gives an empty list, and the caller has to check
        // the size before it uses an index.
        std::vector<std::string> names;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // The name pointer is valid only as long as the statement, so it is copied before
                // the finalize.
                names.emplace_back(sqlite3_column_name(statement, i));
            }
        }
        sqlite3_finalize(statement);
        return names;
    }

private:
    // Owned by this object: set by the constructor, closed by the destructor and shared by the
    // helpers in between.
    sqlite3* handle_ = nullptr;
};

// Every (table, column) that the service's statements name, spelled as the statements spell
// them; a name spelled in two ways appears in both spellings.
const std::vector<std::pair<const char*, std::vector<const char*>>> service_columns = {
    // login and employees
    {"Mitarbeiter", {"MitarbeiterNr", "NAME", "PASSWORT", "VORNAME", "NACHNAME"}},
    {"ZMITFIL", {"MitarbeiterNr", "FilialeNr"}},
    {"Filiale", {"FilialeNr", "KURZNAME", "NAME1", "NAME2", "Lagerkorrektur", "Lager_FilialeNr"}},
    // customers: search, creation, update, sub-records
    {"Kunden",
     {"KundenNr",
      "KURZNAME",
      "NAME1",
      "NAME2",
      "NAME3",
      "NAME4",
      "HTTP",
      "EMAIL",
      "STRASSE",
      "POSTFACH",
      "LKZ",
      "PLZ",
      "ORT",
      "TELEFON1",
      "TELEFON2",
      "TELEFAX",
      "ZUTEXT",
      "KGEBDAT",
      "STATUS",
      "KKNR",
      "MGL_NR1",
      "VerordnerNr",
      "VermittlerNr",
      "p_stufe",
      "ErwStatus",
      "Per_Chipkarte",
      "kuka_nr",
      "Krankenhausaufnahme",
      "Krankenhausentlassung",
      "Zuzahlungsbefreiung",
      "ZuzahlBefreiung_von",
      "ZuzahlBefreiung_bis",
      "Kunde_seit",
      "Fremdreferenz",
      "iban",
      "bicswift",
      "mitarbeiter_anlage",
      "PflegeGrad",
      "KTGruppeNr"}},
    {"Protokoll", {"Tabelle", "Datum", "MitarbeiterNr", "PrimaryKey", "Operation"}},
    {"KundenSchluessel", {"KundenSchlNr", "Bez"}},
    {"ZKdKundenSchluessel", {"KundenNr", "KundenSchlNr"}},
    {"VertriebsAktionen", {"VertriebsAktionNr", "Bez"}},
    {"ZKdVertriebsAktionen", {"Datum", "VertriebsAktionNr", "MitarbeiterNr", "KundenNr"}},
    {"Ansprech",
     {"NAME1", "NAME2", "EMAIL", "PLZ", "ORT", "STRASSE", "TELEFON1", "TELEFON2", "AlternativRgEmpf", "Lieferanschrift",
      "AnsprechPositionNr", "KENNUNG", "INTNR"}},
    {"AnsprechpartnerPosition", {"AnsprechPositionNr", "Bez"}},
    {"Vorgangsarten", {"Vorgangsart", "Bezeichnung"}},
    {"VorgangsSteuer", {"VOSteuerNr", "Bez"}},
    {"Versorgungsart", {"VersorgungsArtNr", "bez"}},
    {"LSPosition", {"KundenNr", "VorgangNr", "AuftragNr", "IntArtikelNr", "LieferscheinNr"}},
    {"Lieferschein", {"LieferscheinNr", "Datum"}},
    // payers and prescribers
    {"Kostentraeger", {"KTNr", "NAME1", "NAME2", "NAME3", "NAME4", "IKNr", "KTGruppeNr"}},
    {"KtGruppe", {"KTGruppeNr", "Bez"}},
    {"verordner",
     {"VerordnerNr", "KURZNAME", "ANREDE", "NAME1", "NAME2", "NAME3", "NAME4", "EMAIL", "STRASSE", "PLZ", "ORT",
      "TELEFON1", "TELEFON2", "TELEFAX", "BetriebsStNr", "IKNr", "VA_NR"}},
    // rehabilitation aids: lookup, status, creation, movements
    {"Rehamittel",
     {"REHANR",   "DATUM_ANL", "WARENGRUPPENR",  "KURZBEZEICHNUNG", "BEZEICHNUNG1", "BEZEICHNUNG2", "Bezeichnung3",
      "EIGEN",    "MODELL",    "FAHRGNR",        "SERIENNR",        "SITZBREITE",   "BAUJAHR",      "SONSTIGES",
      "STATUS",   "status",    "REGISTERNUMMER", "inventarnr",      "HIMI_NR",      "FILIALENR",    "KTNR",
      "KUNDENNR", "KundenNr",  "lagerortnr",     "zustand",         "neuwert",      "Grund_Euro",   "Abgeschrieben",
      "GWG",      "kttyp",     "Archiv"}},
    {"Warengruppe", {"WarengruppeNr", "Name"}},
    {"REHASTATUS", {"STATUS", "BEZEICHNUNG"}},
    {"Lagerort", {"LagerortNr", "Bez"}},
    {"REHABEWEGUNGEN",
     {"rehanr", "Datum", "KTNR_V", "sonstiges", "vorgangsart", "mitarbeiternr", "inventarnr", "lagerortnr_von",
      "lagerortnr_nach", "Belegart", "BelegNr", "BelegPos"}},
    {"BelegPositionRM", {"BelegArt", "BelegNr", "BelegPosition", "Registernummer", "Himi_Nr"}},
    {"RehaSTK", {"RehaNr", "STKArtNr", "STKDurchfuehren", "STKTage", "Vorschlag"}},
    {"RehaSTKHistorie", {"RehaNr", "STKArtNr", "LfdNr", "MitarbeiterNr", "Vorschlag", "Durchfuehrung"}},
    // supply cases
    {"Fallversorgung",
     {"FallVNr", "KundenNr", "RehaNr", "KTNr", "Beginn", "FallVArtNr", "Ende", "storno", "kttyp", "Fallversorgung"}},
    {"FallVersorgung", {"FallVNr", "RehaNr"}},
    {"FallVersorgungsPosition",
     {"FallVNr", "FallVPosition", "BelegNr", "BelegArt", "BelegPos", "KundenNr", "RehaNr", "KtNr", "MitarbeiterNr",
      "IntArtikelNr", "Preis", "FallVArtNr", "grund_euro", "datum", "StornoBelegPos", "kttyp", "PauschalArtNr",
      "FilialeNr", "BelegPosVorabKz"}},
    // orders, positions, sums, status, material lists
    {"auftrag",
     {"AuftragNr",
      "Datum",
      "Betreff",
      "KDNAME1",
      "KDNAME2",
      "KundenNr",
      "KTTyp",
      "KTNr",
      "filialenr",
      "SumGNetto",
      "SumGBrutto",
      "SumTZ",
      "SumDB1",
      "SumMWSTHalb",
      "SumMWSTVoll",
      "SumGNettoMwStHalb",
      "SumGNettoMwStVoll",
      "SumGBruttoMwStHalb",
      "SumGBruttoMwStVoll",
      "SumGNettoMwstHalb",
      "SumGNettoMwstVoll",
      "SumGBruttoMwstHalb",
      "SumGBruttoMwstVoll",
      "SumGNettoIntFall",
      "SumGBruttoIntFall",
      "AuftragStatusNr",
      "AuftragStatProtTransNr",
      "AuPosWWLfdNrMax"}},
    {"Auftragsposition",
     {"AuftragNr",
      "AUPosition",
      "LfdNr",
      "IntArtikelNr",
      "GPreisNetto",
      "GPreisBrutto",
      "MWSt_VH0",
      "MWSt_Satz",
      "Leistungskennziffer",
      "RehaNr",
      "RMSperre",
      "FallVNr",
      "FallVArtNr",
      "himi_nr",
      "ZKennung",
      "PosText",
      "Zuzahlung",
      "ZuzahlungNetto",
      "GPreisBruttoRabattZuZahl",
      "GPreisNettoRabattZuZahl",
      "ZuzahlungGruppeNr",
      "ZuzahlungLfdNr",
      "ZuzahlungBerech",
      "ZuzahlungGruppeHauptKz"}},
    {"AuftragsPosition",
     {"AuftragNr",
      "AUPosition",
      "LfdNr",
      "RehaNr",
      "Leistungskennziffer",
      "FallVNr",
      "FallVArtNr",
      "RMSperre",
      "VersorgungsZeitraumVon",
      "VersorgungsZeitraumBis",
      "IntArtikelNr",
      "GPreisNetto",
      "GPreisBrutto",
      "AnwendungsOrt",
      "WirtZuzahlung",
      "EWirtZuzahlung",
      "WirtZuzahlungVorb",
      "EWirtZuzahlungVorb",
      "EPreisBrutto",
      "EPreisBruttoRabatt",
      "EPreisNetto",
      "EPreisNettoRabatt",
      "GPreisBruttoRabatt",
      "GPreisBruttoRabattZuSchlag",
      "GPreisBruttoRabattZuZahl",
      "GPreisNettoRabatt",
      "GPreisNettoRabattZuSchlag",
      "GPreisNettoRabattZuZahl",
      "Zuzahlung",
      "ZuzahlungNetto",
      "ZuzahlungArt",
      "TZ",
      "DB1",
      "MWSt_VH0"}},
    {"AuftragStatusZuordnung", {"AuftragNr", "AuftragStatusNr", "AuftragStatProtTransNr"}},
    {"AuftragStatusProtokoll",
     {"AuftragNr", "AuftragStatusNr_von", "AuftragStatusNr_nach", "datum", "mitarbeiternr", "bemerkung", "aktionkz",
      "AuftragStatProtTransNr"}},
    {"AuftragPosWW",
     {"Id",        "AuftragNr", "IntArtikelNr", "LfdNr",       "Menge",     "MengeGeliefert",      "EkNetto",
      "VkNetto",   "Edit",      "grund_euro",   "AKennung",    "FilialeNr", "MengeRetoure",        "mengenstatistik",
      "Strecke",   "RMSperre",  "VGNr",         "MaterialLNr", "LfdNrWW",   "Auftragsbestand_flg", "Bemerkung",
      "AUPosition"}},
    {"ArtikelFiliale", {"FilialeNr", "IntArtikelNr", "Lagerbestand", "AuftragsBestand", "Auftragsbestand"}},
    {"ArtikelBewegung",
     {"IntArtikelNr", "FilialeNr", "Datum", "LagerbestandAlt", "BewegungKZ", "Bewegung", "LagerbestandNeu",
      "Bemerkung1", "VorgangKennung", "MitarbeiterNr", "BewegungAktion", "BewegungBelegNr", "BewegungBelegPosition",
      "grund_euro"}},
    // articles
    {"Artikel",
     {"IntArtikelNr",
      "WarengruppeNr",
      "ArtikelNr",
      "GTIN",
      "EAN",
      "SaniZentralNummer",
      "PharmaZentralNummer",
      "alternnr",
      "himi_nr",
      "LfArtikelNr",
      "HstArtikelNr",
      "LieferantNr",
      "KurzBez",
      "Bez1",
      "Bez2",
      "Bez3",
      "Eigenschaft1",
      "Eigenschaft2",
      "Eigenschaft3",
      "MWST_VH0",
      "VkNettoPrv",
      "VkBruttoPrv",
      "mengeneinheitid",
      "Lagerkorrektur"}},
    {"Lieferant", {"LieferantNr", "KURZNAME", "NAME1", "NAME2", "SaniLieferantenNummer"}},
    {"Mengeneinheit", {"MengeneinheitId", "Bez", "Stueckanzahl"}},
    // processes
    {"Vorgang",
     {"VorgangNr", "Datum", "Problem", "Vereinbarung", "Kundentermin", "KundenNr", "KlassifizierungId",
      "InternerVermittler", "Zusatztext", "KundenTermin_bis", "VOSteuerNr", "versorgungsartnr", "MitarbeiterNr",
      "statusnr", "FilialeNr", "Fremdreferenz", "UpdDatum", "MitarbeiterNrUpd", "Vorgangsart"}},
    {"VorgangKlassProt",
     {"VorgangKlassProtNr", "VorgangNr", "KlassifizierungIdNeu", "KlassifizierungIdAlt", "MitarbeiterNr", "Datum"}},
    // follow-ups
    {"Wiedervorlagen",
     {"Bereich", "SatzNr", "ErfMitarbeiter", "MitarbeiterNr", "Erfdatum", "Bemerkung", "Archiv", "ZeitraumTage",
      "gelesen", "Datum", "WVZusatzNr", "BereichArt", "SatzNr2", "WVNrSend"}},
    {"WVZusatz", {"WVZusatzNr", "WVGruppeNr"}},
    {"ZMitWVGruppe", {"WVGruppeNr", "MitarbeiterNr"}},
    // sequence and process control
    {"AblaufSteuer",
     {"AblaufSteuerNr", "Beschreibung", "ParentNummer", "VOSteuerNr", "ProzessSteuerNr", "Ladenverkauf"}},
    {"ProzessSteuer", {"ProzessSteuerNr"}},
    {"ProzessSteuerPos", {"ProzessSteuerNr", "ProzessSteuerPosition", "VOSteuerNr"}},
    {"ProzessSteuerPos_KTG", {"ProzessSteuerNr", "ProzessSteuerPosition", "KTGruppeNr"}},
    // document store
    {"StammdatenDateien",
     {"StammDatenDateiNr", "Kennung", "IntNr", "MitarbeiterNr", "Dateiname", "Datum", "Beschreibung", "SaveDateiname"}},
    // counters, switches, constants
    {"Nummernkreise", {"LfdNr", "Bez", "Wert"}},
    {"FilialNummernkreise", {"LfdNr", "FilialNr", "Wert"}},
    {"ProgrammSchalter", {"LfdNr", "Wert", "bez"}},
    {"WERTKONSTANTEN", {"LfdNr", "Wert1"}},
};

// Tables whose rows are settings of the business system rather than business records.
const std::vector<std::string> settings_tables = {"Nummernkreise", "FilialNummernkreise", "ProgrammSchalter",
                                                  "WERTKONSTANTEN"};

// Shares two databases between its tests, one with sample rows and one built with --schema-only,
// because a build runs an external tool and its result can be reused. Tests must therefore treat
// both files as read-only. The one test that inserts rows builds a file of its own in the same
// directory.
class SandboxSchema : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time, for example under a
        // parallel test runner, out of each other's directories.
        dir_ = fs::temp_directory_path() / ("tessaro-sandbox-schema-" + std::to_string(::getpid()));
        // Process ids are reused, so a directory left by an aborted run could already be there.
        // Clearing it makes sure that the tests look at files from this run.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The outcome is stored and not asserted here. SetUp turns it into a failure for each
        // test, with a message that says which of the two builds went wrong.
        sample_ok_ = build(dir_ / "sample.db") == 0;
        schema_only_ok_ = build(dir_ / "schema-only.db", "--schema-only") == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests do not go on
        // to open a database that was never built.
        ASSERT_TRUE(sample_ok_) << "scripts/sandbox-db failed to build the sample database";
        ASSERT_TRUE(schema_only_ok_) << "scripts/sandbox-db --schema-only failed";
    }

    // These are static because the suite setup runs before any fixture object exists, and each
    // test gets a fresh object. Only static members carry the directory and the build results over
    // to them.
    static inline fs::path dir_;
    static inline bool sample_ok_ = false;
    static inline bool schema_only_ok_ = false;
};

// Compiles one small SELECT per entry of service_columns against both databases. SQLite compares
// names without regard to ASCII case, so entries such as Fallversorgung and FallVersorgung resolve
// to the same table.
TEST_F(SandboxSchema, EveryTableAndColumnOfTheServiceStatementsExists) {
    for (const char* file : {"sample.db", "schema-only.db"}) {
        Database db{dir_ / file};
        std::vector<std::string> missing;
        for (const auto& [table, columns] : service_columns) {
            for (const char* column : columns) {
                // For Rehamittel and STATUS this gives SELECT [Rehamittel].[STATUS] FROM
                // [Rehamittel]. Brackets always mark an identifier. SQLite may take an unknown
                // name in double quotes for a string literal, and a missing column would then go
                // unnoticed.
                const std::string sql = std::string{"SELECT ["} + table + "].[" + column + "] FROM [" + table + "]";
                if (auto error = db.compile_error(sql)) {
                    // Gaps are collected and not reported one at a time, so a single failure lists
                    // everything a file lacks, each entry with SQLite's own message. A missing
                    // table shows up once for each of its columns.
                    missing.push_back(std::string{table} + "." + column + " (" + *error + ")");
                }
            }
        }
        EXPECT_TRUE(missing.empty()) << file << " lacks:\n" << testing::PrintToString(missing);
    }
}

TEST_F(SandboxSchema, CounterAndSwitchRowsExistWithAndWithoutSampleData) {
    for (const char* file : {"sample.db", "schema-only.db"}) {
        // Adds the file name to failures in this pass of the loop, as the checks below are the
        // same for both databases.
        SCOPED_TRACE(file);
        Database db{dir_ / file};
        // process numbers, customer numbers, aid numbers
        EXPECT_TRUE(db.text("SELECT Wert FROM Nummernkreise WHERE LfdNr = 1"));
        // The optional counts as true as soon as the row exists and its value is not NULL. A
        // counter that stands at 0 passes, because its text is "0".
        EXPECT_TRUE(db.text("SELECT Wert FROM Nummernkreise WHERE LfdNr = 13"));
        // The aid counter is found by its Bez and not by a fixed number. Exactly one such row may
        // exist, it must have a value, and it must not share a row with the process counter 1 or
        // the customer counter 13.
        EXPECT_EQ(db.number("SELECT COUNT(*) FROM Nummernkreise WHERE Bez = 'REHAMITTEL' "
                            "AND Wert IS NOT NULL AND LfdNr NOT IN (1, 13)"),
                  1);
        // switch 1 (per-branch process numbers) and switch 8 (file naming)
        EXPECT_TRUE(db.text("SELECT Wert FROM ProgrammSchalter WHERE LfdNr = 1"));
        EXPECT_TRUE(db.text("SELECT Wert FROM ProgrammSchalter WHERE LfdNr = 8"));
        // the file store reads the second column of ProgrammSchalter.* as Wert
        const auto columns = db.columns("SELECT ProgrammSchalter.* FROM ProgrammSchalter");
        // Fatal on purpose: the lines below index the first three entries, and a failed prepare
        // would have returned an empty list.
        ASSERT_GE(columns.size(), 3u);
        EXPECT_EQ(columns[0], "LfdNr");
        EXPECT_EQ(columns[1], "Wert");
        EXPECT_EQ(columns[2], "bez");
        // the storage directory lies inside the working directory of the service
        const auto directory = db.text("SELECT Wert1 FROM WERTKONSTANTEN WHERE LfdNr = 11");
        // Also fatal, because the following checks dereference the optional. A failed ASSERT
        // leaves the whole test, so the second database is not looked at in that case.
        ASSERT_TRUE(directory);
        EXPECT_FALSE(directory->empty());
        EXPECT_FALSE(fs::path{*directory}.is_absolute()) << *directory;
        // On POSIX a value like C:\data counts as a relative path and would pass the check above,
        // so drive letters and backslashes are ruled out separately.
        EXPECT_EQ(directory->find_first_of(":\\"), std::string::npos) << *directory;
        // This is a plain substring search and so stricter than a check of path components: it
        // rejects docs/../x and also a harmless name such as a..b.
        EXPECT_EQ(directory->find(".."), std::string::npos) << *directory;
    }
}

TEST_F(SandboxSchema, SchemaOnlyHasCounterRowsAndNoBusinessRows) {
    Database db{dir_ / "schema-only.db"};
    const auto tables = db.tables();
    // With no tables the loop below would check nothing and the test would pass, so an empty list
    // has to stop it here.
    ASSERT_FALSE(tables.empty());
    for (const auto& table : tables) {
        // The comparison is exact and minds upper and lower case, unlike SQLite itself. If a
        // settings table is renamed or respelled in the schema, settings_tables must follow, or
        // the table is taken for a business table and its rows count as an error.
        const bool settings = std::find(settings_tables.begin(), settings_tables.end(), table) != settings_tables.end();
        const long long rows = db.number("SELECT COUNT(*) FROM [" + table + "]");
        if (settings) {
            EXPECT_GT(rows, 0) << table;
        } else {
            EXPECT_EQ(rows, 0) << table;
        }
    }
    // without sample data the counters start at the beginning
    EXPECT_EQ(db.number("SELECT Wert FROM Nummernkreise WHERE LfdNr = 13"), 0);
}

TEST_F(SandboxSchema, SampleReferencesPointAtExistingRows) {
    // The queries count rows without a partner. Where a reference may be empty, the query says IS
    // NOT NULL first; without that, a NULL finds no partner and counts as an orphan. An exclusion
    // such as "<> 99" lets NULL through as well, because NULL <> 99 is not true. A new sample row
    // with a deliberately dangling reference needs an exclusion here, or this test fails.
    Database db{dir_ / "sample.db"};
    // Each statement counts the rows whose reference points nowhere; the deliberate edge rows
    // (a payer 77, a prescriber 99, a storage place 77, a delivery note 40099, branch 61 without
    // its stock branch, material list entries 8 and 9 without article and branch, a customer key 9,
    // a sales action's employee 99, a contact person's position 99, ...) are excluded by name.
    const std::vector<std::pair<const char*, const char*>> orphans = {
        {"ZMITFIL employee",
         "SELECT COUNT(*) FROM ZMITFIL z WHERE NOT EXISTS "
         "(SELECT 1 FROM Mitarbeiter m WHERE m.MitarbeiterNr = z.MitarbeiterNr)"},
        {"ZMITFIL branch",
         "SELECT COUNT(*) FROM ZMITFIL z WHERE NOT EXISTS "
         "(SELECT 1 FROM Filiale f WHERE f.FilialeNr = z.FilialeNr)"},
        {"employee without branch",
         "SELECT COUNT(*) FROM Mitarbeiter m WHERE m.MitarbeiterNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM ZMITFIL z WHERE z.MitarbeiterNr = m.MitarbeiterNr)"},
        {"branch stock branch",
         "SELECT COUNT(*) FROM Filiale f WHERE f.Lagerkorrektur = 3 AND f.FilialeNr <> 61 AND NOT EXISTS "
         "(SELECT 1 FROM Filiale l WHERE l.FilialeNr = f.Lager_FilialeNr)"},
        {"branch number ranges",
         "SELECT COUNT(*) FROM Filiale f WHERE NOT EXISTS (SELECT 1 FROM FilialNummernkreise n "
         "WHERE n.LfdNr = 1 AND n.FilialNr = f.FilialeNr)"},
        {"customer payer",
         "SELECT COUNT(*) FROM Kunden k WHERE k.KKNR IS NOT NULL AND k.KKNR <> 77 AND NOT EXISTS "
         "(SELECT 1 FROM Kostentraeger kt WHERE kt.KTNr = k.KKNR)"},
        {"customer prescriber",
         "SELECT COUNT(*) FROM Kunden k WHERE k.VerordnerNr IS NOT NULL AND k.VerordnerNr <> 99 "
         "AND NOT EXISTS (SELECT 1 FROM verordner v WHERE v.VerordnerNr = k.VerordnerNr)"},
        {"customer payer group",
         "SELECT COUNT(*) FROM Kunden k WHERE k.KTGruppeNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM KtGruppe g WHERE g.KTGruppeNr = k.KTGruppeNr)"},
        {"payer group",
         "SELECT COUNT(*) FROM Kostentraeger kt WHERE kt.KTGruppeNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM KtGruppe g WHERE g.KTGruppeNr = kt.KTGruppeNr)"},
        {"customer keys",
         "SELECT COUNT(*) FROM ZKdKundenSchluessel z WHERE NOT EXISTS "
         "(SELECT 1 FROM Kunden k WHERE k.KundenNr = z.KundenNr) OR (z.KundenSchlNr <> 9 AND NOT EXISTS "
         "(SELECT 1 FROM KundenSchluessel s WHERE s.KundenSchlNr = z.KundenSchlNr))"},
        {"sales actions",
         "SELECT COUNT(*) FROM ZKdVertriebsAktionen z WHERE NOT EXISTS "
         "(SELECT 1 FROM Kunden k WHERE k.KundenNr = z.KundenNr) OR NOT EXISTS "
         "(SELECT 1 FROM VertriebsAktionen a WHERE a.VertriebsAktionNr = z.VertriebsAktionNr) OR "
         "(z.MitarbeiterNr <> 99 AND NOT EXISTS (SELECT 1 FROM Mitarbeiter m WHERE m.MitarbeiterNr = "
         "z.MitarbeiterNr))"},
        {"contact persons",
         "SELECT COUNT(*) FROM Ansprech a WHERE (a.KENNUNG = 'KUN' AND NOT EXISTS "
         "(SELECT 1 FROM Kunden k WHERE k.KundenNr = a.INTNR)) OR (a.AnsprechPositionNr <> 99 AND NOT EXISTS "
         "(SELECT 1 FROM AnsprechpartnerPosition p WHERE p.AnsprechPositionNr = "
         "a.AnsprechPositionNr))"},
        {"aid customer",
         "SELECT COUNT(*) FROM Rehamittel r WHERE r.KUNDENNR IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM Kunden k WHERE k.KundenNr = r.KUNDENNR)"},
        {"aid product group",
         "SELECT COUNT(*) FROM Rehamittel r WHERE r.WARENGRUPPENR IS NOT NULL AND r.REHANR <> 4710 "
         "AND NOT EXISTS (SELECT 1 FROM Warengruppe w WHERE w.WarengruppeNr = r.WARENGRUPPENR)"},
        {"aid status",
         "SELECT COUNT(*) FROM Rehamittel r WHERE r.REHANR <> 4710 AND NOT EXISTS "
         "(SELECT 1 FROM REHASTATUS s WHERE s.STATUS = r.STATUS)"},
        {"aid storage place",
         "SELECT COUNT(*) FROM Rehamittel r WHERE r.lagerortnr IS NOT NULL AND r.REHANR <> 4710 "
         "AND NOT EXISTS (SELECT 1 FROM Lagerort l WHERE l.LagerortNr = r.lagerortnr)"},
        {"aid payer",
         "SELECT COUNT(*) FROM Rehamittel r WHERE r.KTNR IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM Kostentraeger kt WHERE kt.KTNr = r.KTNR)"},
        {"aid movements",
         "SELECT COUNT(*) FROM REHABEWEGUNGEN b WHERE NOT EXISTS "
         "(SELECT 1 FROM Rehamittel r WHERE r.REHANR = b.rehanr)"},
        {"safety checks",
         "SELECT (SELECT COUNT(*) FROM RehaSTK s WHERE NOT EXISTS (SELECT 1 FROM Rehamittel r "
         "WHERE r.REHANR = s.RehaNr)) + (SELECT COUNT(*) FROM RehaSTKHistorie h WHERE NOT EXISTS "
         "(SELECT 1 FROM Rehamittel r WHERE r.REHANR = h.RehaNr))"},
        {"supply case",
         "SELECT COUNT(*) FROM Fallversorgung f WHERE NOT EXISTS (SELECT 1 FROM Kunden k WHERE "
         "k.KundenNr = f.KundenNr) OR (f.RehaNr IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
         "Rehamittel r WHERE r.REHANR = f.RehaNr))"},
        {"supply case positions",
         "SELECT COUNT(*) FROM FallVersorgungsPosition p WHERE NOT EXISTS (SELECT 1 FROM "
         "Fallversorgung f WHERE f.FallVNr = p.FallVNr AND f.RehaNr = p.RehaNr AND f.KundenNr = "
         "p.KundenNr) OR NOT EXISTS (SELECT 1 FROM Auftragsposition a WHERE a.AuftragNr = "
         "p.BelegNr AND a.AUPosition = p.BelegPos)"},
        {"order customer",
         "SELECT COUNT(*) FROM auftrag a WHERE NOT EXISTS "
         "(SELECT 1 FROM Kunden k WHERE k.KundenNr = a.KundenNr AND k.NAME1 = a.KDNAME1)"},
        {"order branch and payer",
         "SELECT COUNT(*) FROM auftrag a WHERE NOT EXISTS (SELECT 1 FROM Filiale f WHERE "
         "f.FilialeNr = a.filialenr) OR NOT EXISTS (SELECT 1 FROM Kostentraeger kt WHERE kt.KTNr = "
         "a.KTNr)"},
        {"order positions",
         "SELECT COUNT(*) FROM Auftragsposition p WHERE NOT EXISTS "
         "(SELECT 1 FROM auftrag a WHERE a.AuftragNr = p.AuftragNr)"},
        {"position article",
         "SELECT COUNT(*) FROM Auftragsposition p WHERE p.IntArtikelNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM Artikel a WHERE a.IntArtikelNr = p.IntArtikelNr)"},
        {"position aid and case",
         "SELECT COUNT(*) FROM Auftragsposition p WHERE (p.RehaNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM Rehamittel r WHERE r.REHANR = p.RehaNr)) OR (p.FallVNr IS NOT NULL AND "
         "NOT EXISTS (SELECT 1 FROM Fallversorgung f WHERE f.FallVNr = p.FallVNr))"},
        {"positions without VAT class", "SELECT COUNT(*) FROM Auftragsposition WHERE MWSt_VH0 IS NULL"},
        {"receipt-position records",
         "SELECT COUNT(*) FROM BelegPositionRM b WHERE NOT EXISTS (SELECT 1 FROM Auftragsposition "
         "p WHERE p.AuftragNr = b.BelegNr AND p.AUPosition = b.BelegPosition)"},
        {"order status marks",
         "SELECT COUNT(*) FROM AuftragStatusZuordnung z WHERE NOT EXISTS "
         "(SELECT 1 FROM auftrag a WHERE a.AuftragNr = z.AuftragNr)"},
        {"order current status",
         "SELECT COUNT(*) FROM auftrag a WHERE a.AuftragStatusNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM AuftragStatusZuordnung z WHERE z.AuftragNr = a.AuftragNr AND "
         "z.AuftragStatusNr = a.AuftragStatusNr AND z.AuftragStatProtTransNr = "
         "a.AuftragStatProtTransNr)"},
        {"material list",
         "SELECT COUNT(*) FROM AuftragPosWW w WHERE NOT EXISTS (SELECT 1 FROM auftrag a WHERE "
         "a.AuftragNr = w.AuftragNr AND a.AuPosWWLfdNrMax >= w.LfdNr) OR (w.Id <> 8 AND NOT EXISTS (SELECT 1 FROM "
         "Artikel t WHERE t.IntArtikelNr = w.IntArtikelNr)) OR (w.Id <> 9 AND NOT EXISTS (SELECT 1 FROM Filiale f "
         "WHERE f.FilialeNr = w.FilialeNr))"},
        {"article supplier and unit",
         "SELECT COUNT(*) FROM Artikel a WHERE (a.LieferantNr IS NOT NULL AND NOT EXISTS (SELECT 1 "
         "FROM Lieferant l WHERE l.LieferantNr = a.LieferantNr)) OR (a.mengeneinheitid IS NOT NULL "
         "AND NOT EXISTS (SELECT 1 FROM Mengeneinheit m WHERE m.MengeneinheitId = "
         "a.mengeneinheitid)) OR NOT EXISTS (SELECT 1 FROM Warengruppe w WHERE w.WarengruppeNr = "
         "a.WarengruppeNr)"},
        {"stock rows",
         "SELECT COUNT(*) FROM ArtikelFiliale s WHERE NOT EXISTS (SELECT 1 FROM Artikel a WHERE "
         "a.IntArtikelNr = s.IntArtikelNr) OR NOT EXISTS (SELECT 1 FROM Filiale f WHERE "
         "f.FilialeNr = s.FilialeNr)"},
        {"delivery-note positions",
         "SELECT COUNT(*) FROM LSPosition p WHERE (p.LieferscheinNr <> 40099 AND NOT EXISTS "
         "(SELECT 1 FROM Lieferschein l WHERE l.LieferscheinNr = p.LieferscheinNr)) OR NOT EXISTS "
         "(SELECT 1 FROM Kunden k WHERE k.KundenNr = p.KundenNr) OR NOT EXISTS (SELECT 1 FROM "
         "Artikel a WHERE a.IntArtikelNr = p.IntArtikelNr)"},
        {"process customer",
         "SELECT COUNT(*) FROM Vorgang v WHERE v.KundenNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM Kunden k WHERE k.KundenNr = v.KundenNr)"},
        {"process employee and branch",
         "SELECT COUNT(*) FROM Vorgang v WHERE (v.MitarbeiterNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM Mitarbeiter m WHERE m.MitarbeiterNr = v.MitarbeiterNr)) OR NOT EXISTS "
         "(SELECT 1 FROM Filiale f WHERE f.FilialeNr = v.FilialeNr)"},
        {"process kinds",
         "SELECT COUNT(*) FROM Vorgang v WHERE (v.Vorgangsart IS NOT NULL AND NOT EXISTS (SELECT 1 "
         "FROM Vorgangsarten a WHERE a.Vorgangsart = v.Vorgangsart)) OR (v.VOSteuerNr IS NOT NULL "
         "AND NOT EXISTS (SELECT 1 FROM VorgangsSteuer s WHERE s.VOSteuerNr = v.VOSteuerNr)) OR "
         "(v.versorgungsartnr IS NOT NULL AND NOT EXISTS (SELECT 1 FROM Versorgungsart t WHERE "
         "t.VersorgungsArtNr = v.versorgungsartnr))"},
        {"classification protocol",
         "SELECT COUNT(*) FROM VorgangKlassProt p WHERE NOT EXISTS "
         "(SELECT 1 FROM Vorgang v WHERE v.VorgangNr = p.VorgangNr)"},
        {"follow-up group members",
         "SELECT COUNT(*) FROM ZMitWVGruppe z WHERE NOT EXISTS "
         "(SELECT 1 FROM Mitarbeiter m WHERE m.MitarbeiterNr = z.MitarbeiterNr)"},
        {"follow-ups",
         "SELECT COUNT(*) FROM Wiedervorlagen w WHERE (w.WVZusatzNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM ZMitWVGruppe z JOIN WVZusatz x ON x.WVGruppeNr = z.WVGruppeNr WHERE "
         "x.WVZusatzNr = w.WVZusatzNr AND z.MitarbeiterNr = w.MitarbeiterNr)) OR NOT EXISTS "
         "(SELECT 1 FROM Mitarbeiter m WHERE m.MitarbeiterNr = w.ErfMitarbeiter)"},
        {"sequence control parents",
         "SELECT COUNT(*) FROM AblaufSteuer a WHERE a.ParentNummer IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM AblaufSteuer p WHERE p.AblaufSteuerNr = a.ParentNummer)"},
        {"sequence control process controls",
         "SELECT COUNT(*) FROM AblaufSteuer a WHERE a.ProzessSteuerNr IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM ProzessSteuer p WHERE p.ProzessSteuerNr = a.ProzessSteuerNr)"},
        {"process-control payer groups",
         "SELECT COUNT(*) FROM ProzessSteuerPos_KTG k WHERE NOT EXISTS (SELECT 1 FROM "
         "ProzessSteuerPos p WHERE p.ProzessSteuerNr = k.ProzessSteuerNr AND "
         "p.ProzessSteuerPosition = k.ProzessSteuerPosition) OR NOT EXISTS (SELECT 1 FROM KtGruppe "
         "g WHERE g.KTGruppeNr = k.KTGruppeNr)"},
        {"stored file owners",
         "SELECT COUNT(*) FROM StammdatenDateien d WHERE NOT ("
         "(d.Kennung = 'KUN' AND EXISTS (SELECT 1 FROM Kunden k WHERE k.KundenNr = d.IntNr)) OR "
         "(d.Kennung = 'VOR' AND EXISTS (SELECT 1 FROM Vorgang v WHERE v.VorgangNr = d.IntNr)) OR "
         "(d.Kennung = 'AUF' AND EXISTS (SELECT 1 FROM auftrag a WHERE a.AuftragNr = d.IntNr)) OR "
         "(d.Kennung = 'RMV' AND EXISTS (SELECT 1 FROM Rehamittel r WHERE r.REHANR = d.IntNr)))"},
        {"stored file save names",
         "SELECT COUNT(*) FROM StammdatenDateien WHERE StammDatenDateiNr < 100 OR SaveDateiname "
         "NOT LIKE StammDatenDateiNr || '.%'"},
    };
    // Some entries check more than one key. A supply case position must match its case in case
    // number, aid and customer together. An order's AuPosWWLfdNrMax must be at least as high as
    // the LfdNr of each of its material rows. A stored file 12005 needs a save name that starts
    // with "12005.".
    for (const auto& [what, sql] : orphans) {
        // The check is non-fatal, so one run names every broken relation by its label. A query
        // that fails to run gives -1 and fails here too.
        EXPECT_EQ(db.number(sql), 0) << what;
    }
}

TEST_F(SandboxSchema, SampleCountersContinueAfterTheSampleNumbers) {
    Database db{dir_ / "sample.db"};
    // The counter holds the last number given out, not the next one. It must equal the highest
    // customer number: if it were lower, the next customer could collide with a sample row. Anyone
    // who adds a customer with a higher number has to raise the counter in the sample data too.
    EXPECT_EQ(db.number("SELECT Wert FROM Nummernkreise WHERE LfdNr = 13"),
              db.number("SELECT MAX(KundenNr) FROM Kunden"));
    // The same rule for the process numbers in row 1.
    EXPECT_EQ(db.number("SELECT Wert FROM Nummernkreise WHERE LfdNr = 1"),
              db.number("SELECT MAX(VorgangNr) FROM Vorgang"));
    // Counter and highest aid number are both compared with the literal 4711, not with each other.
    // A new aid with a higher number means changing the sample data and both of these lines.
    EXPECT_EQ(db.number("SELECT Wert FROM Nummernkreise WHERE Bez = 'REHAMITTEL'"), 4711);
    EXPECT_EQ(db.number("SELECT MAX(REHANR) FROM Rehamittel"), 4711);
    // per-branch ranges: the next number of each branch is free and lies in a range of its own
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM FilialNummernkreise n JOIN Vorgang v "
                        "ON v.VorgangNr > n.Wert AND v.VorgangNr <= n.Wert + 100000"),
              0);
    // The condition a.FilialNr < b.FilialNr looks at each pair of branches once and never compares
    // a branch with itself. Counters must be at least 100000 apart: 200000 and 300000 pass, while
    // 200000 and 250000 are counted as a clash, because the 100000 numbers after each of them
    // would overlap.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM FilialNummernkreise a JOIN FilialNummernkreise b "
                        "ON a.FilialNr < b.FilialNr AND a.LfdNr = b.LfdNr "
                        "AND ABS(a.Wert - b.Wert) < 100000"),
              0);
}

// Makes sure that the sample data keeps the unusual rows, such as NULL values, quotes in names and
// missing references. Tidying up such a row in the sample fails here under its label.
TEST_F(SandboxSchema, SampleHoldsTheEdgeRows) {
    Database db{dir_ / "sample.db"};
    // Two kinds of query share this list. Some count matching rows, others compare a value and
    // return 1 for true and 0 for false. In the check of order 30005, each part is the position
    // number and a flag that is 1 when the article is NULL, so '3:1' means position 3 without an
    // article.
    const std::vector<std::pair<const char*, const char*>> edges = {
        {"employee without number",
         "SELECT COUNT(*) FROM Mitarbeiter WHERE MitarbeiterNr IS NULL AND NAME IS NOT NULL"},
        {"two employees with one login name",
         "SELECT COUNT(*) FROM (SELECT NAME FROM Mitarbeiter GROUP BY NAME HAVING COUNT(*) > 1)"},
        {"login name with a quote", "SELECT COUNT(*) FROM Mitarbeiter WHERE NAME LIKE '%''%'"},
        {"branch with NULL name", "SELECT COUNT(*) FROM Filiale WHERE NAME2 IS NULL"},
        {"customer name with a quote", "SELECT COUNT(*) FROM Kunden WHERE NAME1 = 'D''Souza'"},
        {"text with euro sign and umlauts",
         "SELECT COUNT(*) FROM Kunden WHERE ZUTEXT LIKE '%€%' AND ZUTEXT LIKE '%ö%'"},
        {"customer without free text", "SELECT COUNT(*) FROM Kunden WHERE ZUTEXT IS NULL"},
        {"customer without payer", "SELECT COUNT(*) FROM Kunden WHERE KKNR IS NULL"},
        {"customers beginning with Mei", "SELECT COUNT(*) >= 2 FROM Kunden WHERE NAME1 LIKE 'Mei%'"},
        {"payer without group",
         "SELECT COUNT(*) FROM Kunden k JOIN Kostentraeger kt ON kt.KTNr = k.KKNR "
         "WHERE kt.KTGruppeNr IS NULL"},
        {"payer without number", "SELECT COUNT(*) FROM Kostentraeger WHERE KTNr IS NULL"},
        {"aid without product group", "SELECT COUNT(*) FROM Rehamittel WHERE WARENGRUPPENR IS NULL"},
        {"aid with EIGEN NULL", "SELECT COUNT(*) FROM Rehamittel WHERE EIGEN IS NULL"},
        {"aid with EIGEN 2", "SELECT COUNT(*) FROM Rehamittel WHERE EIGEN = 2"},
        {"aids in every status",
         "SELECT COUNT(DISTINCT s.STATUS) = (SELECT COUNT(*) FROM REHASTATUS) FROM REHASTATUS s "
         "JOIN Rehamittel r ON r.STATUS = s.STATUS"},
        {"register number that is another aid's inventory number",
         "SELECT COUNT(*) FROM Rehamittel a JOIN Rehamittel b ON a.REGISTERNUMMER = b.inventarnr "
         "AND a.REHANR <> b.REHANR"},
        {"process without employee", "SELECT COUNT(*) FROM Vorgang WHERE MitarbeiterNr IS NULL"},
        {"process of classification 7", "SELECT COUNT(*) FROM Vorgang WHERE KlassifizierungId = 7"},
        {"supply case without aid", "SELECT COUNT(*) FROM Fallversorgung WHERE RehaNr IS NULL"},
        {"highest supply case 1234 with positions 1 to 7",
         "SELECT MAX(FallVNr) = 1234 AND (SELECT MAX(FallVPosition) FROM FallVersorgungsPosition "
         "WHERE FallVNr = 1234) = 7 FROM Fallversorgung"},
        {"safety-check history 1 to 4", "SELECT MAX(LfdNr) = 4 FROM RehaSTKHistorie WHERE RehaNr = 4701"},
        {"highest follow-up supplement 57", "SELECT MAX(WVZusatzNr) = 57 FROM WVZusatz"},
        {"latest status setting 7",
         "SELECT MAX(AuftragStatProtTransNr) = 7 FROM AuftragStatusProtokoll "
         "WHERE AuftragNr = 30006 AND aktionkz = 0"},
        {"order without positions",
         "SELECT COUNT(*) FROM auftrag a WHERE NOT EXISTS "
         "(SELECT 1 FROM Auftragsposition p WHERE p.AuftragNr = a.AuftragNr)"},
        {"order positions 1, 2, 5 with articles and 3 without",
         "SELECT group_concat(AUPosition || ':' || (IntArtikelNr IS NULL), ',') = "
         "'1:0,2:0,3:1,5:0' FROM (SELECT * FROM Auftragsposition WHERE AuftragNr = 30005 "
         "ORDER BY AUPosition)"},
        {"booked and unbooked material", "SELECT COUNT(DISTINCT Auftragsbestand_flg) = 2 FROM AuftragPosWW"},
        {"stock 10 and order stock 2",
         "SELECT COUNT(*) FROM AuftragPosWW w JOIN ArtikelFiliale s ON s.IntArtikelNr = "
         "w.IntArtikelNr AND s.FilialeNr = w.FilialeNr WHERE w.Auftragsbestand_flg = 0 AND "
         "w.MengeGeliefert = 3 AND s.Lagerbestand = 10 AND s.AuftragsBestand = 2"},
        {"sequence entry with shop-sale flag NULL", "SELECT COUNT(*) FROM AblaufSteuer WHERE Ladenverkauf IS NULL"},
        {"sequence entry with both numbers",
         "SELECT COUNT(*) FROM AblaufSteuer WHERE VOSteuerNr IS NOT NULL "
         "AND ProzessSteuerNr IS NOT NULL"},
        {"stored file without extension", "SELECT COUNT(*) FROM StammdatenDateien WHERE Dateiname NOT LIKE '%.%'"},
    };
    for (const auto& [what, sql] : edges) {
        // At least 1 fits both kinds: one or more rows found, or a comparison that holds. If a MAX
        // runs over no rows, its comparison gives NULL, which number() reports as a failure and
        // turns into -1.
        EXPECT_GE(db.number(sql), 1) << what;
    }
}

// The worked examples of the price routes: positions as the examples give them.
TEST_F(SandboxSchema, SampleHoldsThePriceExamples) {
    Database db{dir_ / "sample.db"};
    // Puts all positions of one order into a single string, so one comparison covers their number,
    // order and values. The inner query sorts by LfdNr before group_concat joins the rows with ' |
    // '. An order without positions gives an empty optional, which equals none of the expected
    // texts.
    const auto positions = [&](int order, const char* columns) {
        return db.text(std::string{"SELECT group_concat(row, ' | ') FROM (SELECT "} + columns +
                       " AS row FROM Auftragsposition WHERE AuftragNr = " + std::to_string(order) + " ORDER BY LfdNr)");
    };
    // co-payment example 1 and 2: AUPosition, gross, VAT rate, co-payment flag, VAT class
    const char* co_payment =
        "AUPosition || ' ' || GPreisBrutto || ' ' || ifnull(MWSt_Satz, 'NULL') || ' ' || "
        "Zuzahlung || ' ' || MWSt_VH0";
    // The first part reads as position 1, gross 119.0, rate 19.0, Zuzahlung 1.0, class V. The ".0"
    // endings are part of the check: they appear because SQLite returns these amounts as real
    // numbers, and an amount stored as an integer would print as 119 and fail.
    EXPECT_EQ(positions(30002, co_payment), "1 119.0 19.0 1.0 V | 2 53.5 7.0 0.0 H");
    // Position 1 has no rate, which ifnull turns into the word NULL. Joining a real NULL with ||
    // would make the whole row NULL, and group_concat would drop that position without a sign.
    EXPECT_EQ(positions(30003, co_payment), "1 20.0 NULL 0.0 H | 2 30.0 7.0 5.0 H");
    // sums example of the aid order: gross, net, VAT class, performance indicator
    const char* sums = "GPreisBrutto || ' ' || GPreisNetto || ' ' || MWSt_VH0 || ' ' || Leistungskennziffer";
    // Gross and net belong together: 119.0 / 1.19 = 100.0, 107.0 / 1.07 = 100.0 and 50.0 / 1.19 =
    // 42.02 after rounding. Changing one amount in the sample data means recalculating the other.
    EXPECT_EQ(positions(30001, sums), "119.0 100.0 V 0 | 107.0 100.0 H 2 | 50.0 42.02 V 12");
    // LfdNr 1 must occur exactly once in the order. A second row with the same number would leave
    // the sorting above without a fixed order.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM Auftragsposition WHERE AuftragNr = 30001 "
                        "AND LfdNr = 1"),
              1);
    // private position: the other position's net price gives the total 15.50
    EXPECT_EQ(positions(30004, "AUPosition || ' ' || GPreisNetto || ' ' || MWSt_VH0"), "1 49.9 V | 2 15.5 H");
}

// The database gives a new stored file the number after the highest one in use, and 2 to the
// first file of an empty table, as the service predicts.
TEST_F(SandboxSchema, StoredFileNumbersFollowTheHighestInUse) {
    // This test writes rows, so it builds a file of its own. Inserting into the shared schema-only
    // database would break the test that expects its business tables to be empty.
    const fs::path path = dir_ / "numbers.db";
    ASSERT_EQ(build(path, "--schema-only"), 0);
    Database db{path};
    // Inserts a row without a number and returns the highest number afterwards. Since a new row is
    // expected to go to the top, that maximum is the number the database has just given it.
    const auto insert = [&] {
        db.execute(
            "INSERT INTO StammdatenDateien (Kennung, IntNr, MitarbeiterNr, Dateiname) "
            "VALUES ('KUN', 1, 1, 'a.pdf')");
        return db.number("SELECT MAX(StammDatenDateiNr) FROM StammdatenDateien");
    };
    EXPECT_EQ(insert(), 2);
    EXPECT_EQ(insert(), 3);
    // An explicit number is kept as given and raises the maximum, so the numbering jumps from 3 to
    // 12005 and goes on at 12006, leaving the gap unfilled.
    db.execute("INSERT INTO StammdatenDateien (StammDatenDateiNr, Kennung) VALUES (12005, 'KUN')");
    EXPECT_EQ(insert(), 12006);
    // Deleting the highest row frees its number again: the maximum drops back to 12005 and the
    // next insert gets 12006 a second time. A numbering that remembers the highest value ever
    // used, like SQLite's AUTOINCREMENT, would give 12007 and fail.
    db.execute("DELETE FROM StammdatenDateien WHERE StammDatenDateiNr = 12006");
    EXPECT_EQ(insert(), 12006);
    db.execute("DELETE FROM StammdatenDateien");
    // An emptied table behaves like a new one and starts at 2 again, although 12006 was in use
    // before.
    EXPECT_EQ(insert(), 2);
    // Only the row just inserted may be there. This would show a helper row that the numbering had
    // left in the table.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM StammdatenDateien"), 1);
}

// Gives each test an empty directory of its own, as these tests overwrite files, provoke failures
// and check what is left behind. Nothing is shared between them, unlike in SandboxSchema.
class SandboxTool : public testing::Test {
protected:
    void SetUp() override {
        // The test name is added to the process id, so tests running one after the other in the
        // same process also get different directories.
        dir_ = fs::temp_directory_path() / ("tessaro-sandbox-tool-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // GoogleTest calls this even after a failed ASSERT in the body. The Database objects are
    // locals of the test body, so their connections are already closed when the files are removed.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(SandboxTool, ReplacesAnExistingFile) {
    const fs::path path = dir_ / "sub" / "db.sqlite";
    // An ofstream creates the file but not its directory, so the directory has to exist before the
    // next line.
    fs::create_directories(path.parent_path());
    // The stream is a temporary that is destroyed at the end of this statement, so the text is
    // written and the file closed before the tool runs.
    std::ofstream{path} << "not a database";
    ASSERT_EQ(build(path), 0);
    Database db{path};
    // SQLite does not read the file's contents until the first query, so this query, and not the
    // opening above, shows that the text file has become a real database with sample rows.
    EXPECT_GT(db.number("SELECT COUNT(*) FROM Kunden"), 0);
    // building again replaces the sample rows instead of adding to them
    const long long customers = db.number("SELECT COUNT(*) FROM Kunden");
    // The customer count was read before this second build. If the tool added to the existing file
    // instead of replacing it, the rebuild would hit existing keys or end with more rows.
    ASSERT_EQ(build(path), 0);
    // A new connection is opened because the first one dates from before the rebuild and may still
    // refer to the replaced file.
    Database again{path};
    EXPECT_EQ(again.number("SELECT COUNT(*) FROM Kunden"), customers);
}

TEST_F(SandboxTool, RefusesBadArguments) {
    const fs::path tool = source_dir / "scripts" / "sandbox-db";
    // No path at all. This case and the next two only ask for a status other than 0, so the tool
    // may choose its error codes freely. Their output is suppressed.
    EXPECT_NE(run_tool(tool, "", true), 0);
    EXPECT_NE(run_tool(tool, quoted(dir_ / "a.db") + " --no-such-option", true), 0);
    EXPECT_NE(run_tool(tool, quoted(dir_ / "a.db") + " " + quoted(dir_ / "b.db"), true), 0);
    // Refusing must happen before anything is written: the path a.db was valid in both calls
    // above, yet no file may have appeared there.
    EXPECT_FALSE(fs::exists(dir_ / "a.db"));
}

// A broken statement in the SQL files fails the build and leaves the existing file alone.
TEST_F(SandboxTool, FailsOnAnSqlErrorAndKeepsTheOldFile) {
    // A copy of the tool with its SQL files, one of them broken at the end.
    fs::create_directories(dir_ / "scripts");
    // The copy keeps scripts and sandbox side by side as in the source tree. The test works only
    // if the copied tool reads the SQL files next to itself; if it used those of the source tree,
    // the broken statement would never run.
    fs::create_directories(dir_ / "sandbox");
    // copy_file carries over the file's permissions along with its contents, so the copied script
    // can still be executed.
    fs::copy_file(source_dir / "scripts" / "sandbox-db", dir_ / "scripts" / "sandbox-db");
    for (const char* file : {"schema.sql", "base.sql", "sample.sql"}) {
        fs::copy_file(source_dir / "sandbox" / file, dir_ / "sandbox" / file);
    }
    // Append mode keeps the copied statements and puts the broken one after them. The error
    // therefore comes when the schema and the sample rows have already been processed, the latest
    // point at which the old file could have been damaged. The statement fails because the sample
    // data already has a customer 10001.
    std::ofstream{dir_ / "sandbox" / "sample.sql", std::ios::app}
        << "\nINSERT INTO Kunden (KundenNr) VALUES (10001);\n";  // duplicate key

    const fs::path path = dir_ / "db.sqlite";
    // The text is not a database, so any write by the tool to this path would show in the
    // comparison below.
    std::ofstream{path} << "previous content";
    EXPECT_NE(run_tool(dir_ / "scripts" / "sandbox-db", quoted(path), true), 0);
    std::ifstream in{path};
    // istreambuf_iterator reads the raw characters. An istream_iterator<char> would skip the space
    // in "previous content".
    std::string content{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    EXPECT_EQ(content, "previous content");
    // no temporary file is left behind
    std::vector<fs::path> left;
    // Lists only the top level of the directory, which is where a temporary file beside the target
    // would show up.
    for (const auto& entry : fs::directory_iterator{dir_}) {
        left.push_back(entry.path().filename());
    }
    // A directory iterator has no guaranteed order, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(left.begin(), left.end());
    // The expected names must stay in sorted order. An extra entry of whatever name makes the
    // comparison fail, so the test does not need to know what the tool calls its temporary file.
    EXPECT_EQ(left, (std::vector<fs::path>{"db.sqlite", "sandbox", "scripts"}));
    // the schema alone still builds
    EXPECT_EQ(run_tool(dir_ / "scripts" / "sandbox-db", quoted(path) + " --schema-only", true), 0);
}

TEST_F(SandboxTool, WritesTheSampleDocumentsWhereTheStoreFindsThem) {
    const fs::path path = dir_ / "db.sqlite";
    const fs::path documents = dir_ / "documents";
    // The documents path is quoted separately, because build() passes its options to the shell
    // unchanged. The directory does not exist before this call, so what is found in it later was
    // written by this run.
    ASSERT_EQ(build(path, "--documents " + quoted(documents)), 0);
    Database db{path};
    const long long files = db.number("SELECT COUNT(*) FROM StammdatenDateien");
    // Rules out the empty case, in which the final comparison would hold as 0 equals 0.
    EXPECT_GT(files, 0);
    // directory names: file number N lies in stammdat/<N without its last three digits>/
    // <last three digits as a number>/<Dateiname>
    EXPECT_TRUE(fs::is_regular_file(documents / "stammdat" / "12" / "1" / "Verordnung.pdf"));
    // File number 12007 gives directory 12 (12007 / 1000) and directory 7 (12007 % 1000), written
    // without leading zeros, so not 007. The file has no extension, and none may be added.
    EXPECT_TRUE(fs::is_regular_file(documents / "stammdat" / "12" / "7" / "Befund"));
    long long found = 0;
    for (const auto& entry : fs::recursive_directory_iterator{documents}) {
        // The recursive iterator also returns the numbered directories, so only regular files are
        // counted.
        found += entry.is_regular_file() ? 1 : 0;
    }
    // One document for each table row. A row without its file makes the count too low, and so do
    // two rows written to the same path; a file without a row makes it too high.
    EXPECT_EQ(found, files);
}

}  // namespace
