// Several writers on one database: two service processes on one sandbox database file, 16 clients
// each, on every route that reads rows and writes them (or what follows from them) back. The
// answers and the final state must be those of the same requests sent one after another to one
// service: no number handed out twice, no change lost. A lock that another session holds is waited
// for; a wait that runs out answers 500 with the driver's text and leaves nothing written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/document_fixture.hpp"
#include "sandbox_routes.hpp"
#include "write_guarantees.hpp"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

// The case data is sized by these numbers: 2 services with 16 clients are 32 clients, and 5 rounds
// each make 160 requests. The 2 in `clients` must agree with `.services = 2` in the test below,
// because cases that seed one row per request count on client numbers 0 to 31 and rounds 0 to 4.
constexpr int clients_per_service = 16;
constexpr int clients = 2 * clients_per_service;
constexpr int rounds = 5;
constexpr int requests = clients * rounds;

// A session of the test's own on the database file that holds the database's write lock, as
// LOCK TABLE ... IN EXCLUSIVE MODE of another client does, until commit() or its end.
class WriteLock {
public:
    // Returns with the write lock already held, so whatever a test sends next meets it. WAL mode
    // lets other connections go on reading meanwhile; it has to be set before the transaction
    // begins, since SQLite does not switch the journal mode inside one.
    explicit WriteLock(const fs::path& database) {
        if (sqlite3_open(database.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open the database");
        // The service may be writing at this moment; up to 10 seconds of waiting keeps the test
        // from failing on its own attempt to get the lock.
        sqlite3_busy_timeout(db_, 10000);
        run("PRAGMA journal_mode=WAL");
        // A plain BEGIN would take no lock until the first write, and a holder that writes nothing
        // would then block nobody.
        run("BEGIN IMMEDIATE");
    }
    ~WriteLock() { sqlite3_close_v2(db_); }  // an open transaction ends without effect
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    // Accepts several statements in one string. Any failure becomes an exception that carries the
    // SQL, so a lock that was not obtained cannot pass for one that was.
    void run(const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        // The text belongs to SQLite, so it is copied before it is freed. It stays null when there
        // is no error, and a std::string must not be built from null.
        const std::string message = error != nullptr ? error : "";
        sqlite3_free(error);
        if (rc != SQLITE_OK) throw std::runtime_error(sql + ": " + message);
    }
    // Makes the changes visible to other sessions and gives the lock back; the destructor then has
    // only the connection to close.
    void commit() { run("COMMIT"); }

private:
    // Owned by this object alone. Copying is deleted because two owners would close the same
    // connection twice.
    sqlite3* db_ = nullptr;
};

// ---- the routes ------------------------------------------------------------------------------

// A distinct number per request: 0 .. requests - 1.
int index(int client, int round) { return client * rounds + round; }

// The fixed width matters: client 3 in round 1 gives "c03-r01", and each label is 7 characters
// long. Text put together from labels therefore has the same length in whatever order they arrive,
// and the pattern 'c%-r%' finds the rows again.
std::string label(int client, int round) {
    char text[16];
    std::snprintf(text, sizeof text, "c%02d-r%02d", client, round);
    return text;
}

// Rows for material-list entries 1000, 1001, ... of order 30001: article 1 in branch 1, quantity 1.
std::string entries(int count, const std::function<bool(int)>& booked) {
    // Id and LfdNr get the same number, so the entries stay distinct within the order. With 160
    // entries and every third one booked, Ids 1000 to 1159 are made and 54 of them (1000, 1003,
    // ... 1159) start with the flag set.
    std::string sql;
    for (int i = 0; i < count; ++i)
        sql +=
            "INSERT INTO AuftragPosWW (Id, AuftragNr, IntArtikelNr, LfdNr, AUPosition, MengeGeliefert, FilialeNr, "
            "Auftragsbestand_flg) VALUES (" +
            std::to_string(1000 + i) + ", 30001, 1, " + std::to_string(1000 + i) + ", 1, 1, 1, " +
            (booked(i) ? "1" : "0") + ");";
    return sql;
}

// Order 900: position 1 bears the co-payment (gross 119, full rate), positions 2 .. count + 1 bear
// none (reduced rate, gross 10.5 + k).
std::string order_900(int count) {
    // The totals start at 7 and 8, which are not the sums of the positions: 81 positions at 1.25
    // and 0.5 would give 101.25 and 40.5. A total rebuilt from the positions can thus be told from
    // one left alone.
    std::string sql = "INSERT INTO auftrag (AuftragNr, SumTZ, SumDB1) VALUES (900, 7, 8);";
    // Amounts come in as SQL text, so decimals reach the database as written and the VAT mark
    // brings its own quotes. Every position joins co-payment group 1, but only position 1 is
    // marked as its main one.
    const auto position = [&](int k, const std::string& gross, const std::string& net, const std::string& rate,
                              const std::string& copayment, const std::string& vat, int service_code) {
        sql +=
            "INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, GPreisBrutto, GPreisNetto, MWSt_Satz, "
            "Zuzahlung, MWSt_VH0, TZ, DB1, Leistungskennziffer, ZuzahlungGruppeNr, ZuzahlungLfdNr, "
            "ZuzahlungBerech, ZuzahlungGruppeHauptKz) VALUES (900, " +
            std::to_string(k) + ", " + std::to_string(k) + ", " + gross + ", " + net + ", " + rate + ", " + copayment +
            ", " + vat + ", 1.25, 0.5, " + std::to_string(service_code) + ", 1, 1, 'M', " + (k == 1 ? "1" : "0") + ");";
    };
    // 100 net plus 19 percent is 119 gross.
    position(1, "119", "100", "19", "1", "'V'", 0);
    // The gross price differs from position to position (12.5 for 2, 13.5 for 3), so a value
    // written to the wrong row shows. Every third position gets service code 12 instead of 2. The
    // loop runs to count + 1 because position 1 is not counted: order_900(20) has 21 positions.
    for (int k = 2; k <= count + 1; ++k)
        position(k, std::to_string(10 + k) + ".5", std::to_string(9 + k) + ".75", "7", "0", "'H'", k % 3 == 0 ? 12 : 2);
    return sql;
}

// Takes whole rows, so a change in a column that no case mentions is noticed too. The sort makes
// two results comparable as text.
const std::string positions_900 = "SELECT * FROM Auftragsposition WHERE AuftragNr = 900 ORDER BY LfdNr";

// The price is derived from the position (2.9 for position 2, 11.9 for position 11), so each final
// row tells whether its own update arrived.
std::string private_position(int position) {
    return R"({"order_nr":900,"updates":[{"position":)" + std::to_string(position) + R"(,"private_price":)" +
           std::to_string(position) + ".9}]}";
}

// Only the status differs between requests; the umlaut in the text sends a non-ASCII character
// through the write as well.
std::string status_request(int status) {
    return R"({"order_nr":30001,"date":"2024-10-01 09:00:00","employee_nr":3,"text":"Ware geprüft",)"
           R"("set_order_status_nr":)" +
           std::to_string(status) + "}";
}

// The content is the request's label while the file name is the same for everyone, so stored names
// can be distinct only if the service makes them so.
std::string upload(int client, int round) {
    return R"({"identifier":"KUN","int_nr":10001,"employee_number":1,"filename":"datei.txt",)"
           R"("description":"Testdokument","base64":")" +
           to_base64(label(client, round)) + R"("})";
}

// A chain of settings: each row (after the first) starts from where the one before it ended.
std::string chain(const std::string& table, const std::string& number, const std::string& from, const std::string& to,
                  const std::string& where) {
    // Joins each row to the one numbered one higher and counts the pairs that fit. 160 rows in an
    // unbroken chain give 159. If two requests both read 5 and wrote 5 to 100 and 5 to 101, that
    // link is missing and the count drops. `where` is pasted behind "p." and "q.", so it must be a
    // single condition that starts with a column name.
    return "SELECT count(*) FROM " + table + " p JOIN " + table + " q ON q." + number + " = p." + number +
           " + 1 WHERE q." + from + " = p." + to + " AND p." + where + " AND q." + where;
}

// Status, a space and the body: the form in which a case lists the answers it accepts.
const std::string refused_booked = "500 " + failure_body("Der Artikel ist bereits gebucht");

// The queries of a case may ask only for what does not depend on which request came first, such as
// counts, distinct numbers, highest numbers and chain lengths. Which client got which number
// changes from run to run. A setup of several statements is one string, and an empty one means the
// sample data is enough.
std::vector<WriterCase> writer_cases() {
    return {
        {"insert_customer",
         "",
         [](int c, int r) {
             // The prefix separates these customers from the sample ones. A number handed out
             // twice would make the distinct count smaller than the row count.
             return WriterRequest{"/insert_customer", R"({"p_level":"1","name1":"Parallel )" + label(c, r) + "\"}"};
         },
         {"SELECT Wert FROM Nummernkreise WHERE LfdNr = 13",
          "SELECT count(*), count(DISTINCT KundenNr) FROM Kunden WHERE NAME1 LIKE 'Parallel %'",
          "SELECT count(*) FROM Protokoll WHERE Tabelle = 'Kunden'"}},
        {"insert_process",
         "",
         [](int c, int r) {
             // All requests name branch 1 and compete for one counter; the label in the problem
             // text is what the query finds them by.
             return WriterRequest{"/insert_process",
                                  R"({"branch_nr":1,"status_nr":1,"problem":")" + label(c, r) + "\"}"};
         },
         {"SELECT Wert FROM Nummernkreise WHERE LfdNr = 1",
          "SELECT count(*), count(DISTINCT VorgangNr) FROM Vorgang WHERE Problem LIKE 'c%-r%'"}},
        {"insert_process_per_branch",
         "UPDATE ProgrammSchalter SET Wert = 1 WHERE LfdNr = 1",
         [](int c, int r) {
             // Even clients write to branch 1 and odd ones to branch 2, 80 requests each. The
             // query groups by branch, so numbers are checked for being distinct within a branch,
             // not across the two.
             return WriterRequest{"/insert_process", R"({"branch_nr":)" + std::to_string(1 + c % 2) +
                                                         R"(,"status_nr":1,"problem":")" + label(c, r) + "\"}"};
         },
         {"SELECT FilialNr, Wert FROM FilialNummernkreise WHERE LfdNr = 1 ORDER BY FilialNr",
          "SELECT FilialeNr, count(*), count(DISTINCT VorgangNr) FROM Vorgang WHERE Problem LIKE 'c%-r%' GROUP BY 1 "
          "ORDER BY 1"}},
        {"insert_rm",
         "",
         [](int, int) {
             // The requests are identical, so only the number handed out tells the rows apart.
             // Lowest and highest number beside the count also reveal a gap.
             return WriterRequest{"/insert_rm", R"({"status":1,"product_group_number":"12"})"};
         },
         {"SELECT Wert FROM Nummernkreise WHERE Bez = 'REHAMITTEL'",
          "SELECT count(*), count(DISTINCT REHANR), min(REHANR), max(REHANR) FROM Rehamittel WHERE REHANR > 4711"}},
        {"update_process_classification",
         "DELETE FROM VorgangKlassProt",
         [](int c, int r) {
             // Each request sets a value of its own, from 100 for the first to 259 for client 31
             // in round 4. With repeated values a lost change could still look like a proper link
             // of the chain. The setup empties the log so that the row numbered 1 is the first of
             // this run.
             return WriterRequest{"/update_process",
                                  R"({"process_nr":20003,"logged_in_employee_nr":7,"classification":)" +
                                      std::to_string(100 + index(c, r)) + "}"};
         },
         {"SELECT count(*), count(DISTINCT VorgangKlassProtNr), max(VorgangKlassProtNr) FROM VorgangKlassProt",
          chain("VorgangKlassProt", "VorgangKlassProtNr", "KlassifizierungIdAlt", "KlassifizierungIdNeu",
                "VorgangNr = 20003"),
          "SELECT KlassifizierungIdAlt FROM VorgangKlassProt WHERE VorgangKlassProtNr = 1",
          "SELECT v.KlassifizierungId = p.KlassifizierungIdNeu FROM Vorgang v, VorgangKlassProt p WHERE v.VorgangNr = "
          "20003 AND p.VorgangKlassProtNr = (SELECT max(VorgangKlassProtNr) FROM VorgangKlassProt)"}},
        {"update_process_text",
         "",
         [](int c, int r) {
             // The order of the appended labels is open, so only lengths are compared: the whole
             // text, and two characters for each line break. An append that overwrote another
             // would make the text shorter.
             return WriterRequest{"/update_process_text",
                                  R"({"process_nr":20003,"logged_in_employee_nr":7,"text":")" + label(c, r) + "\"}"};
         },
         {"SELECT length(Zusatztext), length(Zusatztext) - length(replace(Zusatztext, char(13) || char(10), '')) "
          "FROM Vorgang WHERE VorgangNr = 20003"}},
        {"update_order_status",
         "",
         [](int c, int r) {
             // Distinct target values again, for the same chain check. The last query ties the
             // order itself to the log: its status must be the one its current log row ends with.
             return WriterRequest{"/update_order_status", status_request(100 + index(c, r))};
         },
         {"SELECT count(*), count(DISTINCT AuftragStatProtTransNr), max(AuftragStatProtTransNr) FROM "
          "AuftragStatusProtokoll WHERE AuftragNr = 30001",
          "SELECT count(*), count(DISTINCT AuftragStatProtTransNr) FROM AuftragStatusZuordnung WHERE AuftragNr = 30001",
          chain("AuftragStatusProtokoll", "AuftragStatProtTransNr", "AuftragStatusNr_von", "AuftragStatusNr_nach",
                "AuftragNr = 30001"),
          "SELECT a.AuftragStatProtTransNr, a.AuftragStatusNr = p.AuftragStatusNr_nach FROM auftrag a JOIN "
          "AuftragStatusProtokoll p ON p.AuftragNr = a.AuftragNr AND p.AuftragStatProtTransNr = "
          "a.AuftragStatProtTransNr WHERE a.AuftragNr = 30001"}},
        {"insert_material_list_position",
         "",
         [](int, int) {
             // Identical requests compete for the next number within one order. The sum counts the
             // rows whose two number columns agree, since a comparison yields 0 or 1 in SQLite,
             // and the order's stored maximum is read beside the highest number in use.
             return WriterRequest{"/insert_material_list_position",
                                  R"({"order_nr":30001,"int_article_nr":7,"amount":2,"purchasing_price_net":12.34,)"
                                  R"("branch_nr":2,"remark":"Probe"})"};
         },
         {"SELECT count(*), count(DISTINCT LfdNr), max(LfdNr), sum(LfdNrWW = LfdNr) FROM AuftragPosWW WHERE "
          "AuftragNr = 30001",
          "SELECT AuPosWWLfdNrMax FROM auftrag WHERE AuftragNr = 30001"}},
        {"book_material_position",
         // One entry per request, every third booked already (taken back), on one stock row.
         "DELETE FROM ArtikelBewegung; UPDATE ArtikelFiliale SET Lagerbestand = 1000, AuftragsBestand = 100 WHERE "
         "FilialeNr = 1 AND IntArtikelNr = 1;" +
             entries(requests, [](int i) { return i % 3 == 0; }),
         [](int c, int r) {
             // Each request has an entry of its own, but all of them meet on one stock row. The
             // test for every third must match the one in the setup: 54 booked entries are taken
             // back and 106 free ones are booked, so every flag ends inverted, "011011..." in
             // order of Id.
             const int i = index(c, r);
             return WriterRequest{"/book_material_position", R"({"pos_id":)" + std::to_string(1000 + i) +
                                                                 R"(,"book":)" + (i % 3 == 0 ? "false" : "true") +
                                                                 R"(,"employee_nr":5})"};
         },
         {"SELECT Lagerbestand, AuftragsBestand FROM ArtikelFiliale WHERE FilialeNr = 1 AND IntArtikelNr = 1",
          "SELECT group_concat(Auftragsbestand_flg, '') FROM (SELECT Auftragsbestand_flg FROM AuftragPosWW WHERE Id >= "
          "1000 ORDER BY Id)",
          "SELECT count(*), sum(Bewegung) FROM ArtikelBewegung",
          // each movement starts from the level the one before it left
          "SELECT count(*) FROM ArtikelBewegung a JOIN ArtikelBewegung b ON b.rowid = a.rowid + 1 WHERE "
          "b.LagerbestandAlt = a.LagerbestandNeu"}},
        {"material_list_changes_while_booking",
         // Pairs of clients on one entry: one books it, the other deletes it or moves it to article
         // 2. Whichever comes first, the stock reserved is what the booked entries hold.
         "DELETE FROM ArtikelBewegung; UPDATE ArtikelFiliale SET Lagerbestand = 1000, AuftragsBestand = 0 WHERE "
         "FilialeNr = 1 AND IntArtikelNr = 1; INSERT INTO ArtikelFiliale (FilialeNr, IntArtikelNr, Lagerbestand, "
         "AuftragsBestand) VALUES (1, 2, 1000, 0);" +
             entries(requests / 2, [](int) { return false; }),
         [](int c, int r) {
             // Clients 2p and 2p + 1 compute the same Id, which is the collision wanted: clients 6
             // and 7 in round 2 both get 1017. The 16 pairs and 5 rounds use Ids 1000 to 1079,
             // just the 80 entries of the setup.
             const std::string id = std::to_string(1000 + (c / 2) * rounds + r);
             if (c % 2 == 0)
                 return WriterRequest{"/book_material_position",
                                      R"({"pos_id":)" + id + R"(,"book":true,"employee_nr":5})"};
             // Even pairs delete and odd pairs move: client 5 (pair 2) deletes, client 7 (pair 3)
             // moves.
             if (c / 2 % 2 == 0) return WriterRequest{"/delete_material_list_position", R"({"id":)" + id + "}"};
             // How many bookings win depends on timing, so the queries return differences instead
             // of counts: reserved stock minus booked entries, and movements minus booked entries,
             // for each article. The case also lists several answers because the later request of
             // a pair may be refused.
             return WriterRequest{"/update_material_list_position", R"({"id":)" + id + R"(,"int_article_nr":2})"};
         },
         {"SELECT f.IntArtikelNr, f.AuftragsBestand - (SELECT count(*) FROM AuftragPosWW e WHERE e.Id >= 1000 AND "
          "e.Auftragsbestand_flg = 1 AND e.IntArtikelNr = f.IntArtikelNr), f.Lagerbestand + f.AuftragsBestand FROM "
          "ArtikelFiliale f WHERE f.FilialeNr = 1 AND f.IntArtikelNr IN (1, 2) ORDER BY 1",
          "SELECT f.IntArtikelNr, (SELECT count(*) FROM ArtikelBewegung b WHERE b.IntArtikelNr = f.IntArtikelNr) - "
          "(SELECT count(*) FROM AuftragPosWW e WHERE e.Id >= 1000 AND e.Auftragsbestand_flg = 1 AND e.IntArtikelNr = "
          "f.IntArtikelNr) FROM ArtikelFiliale f WHERE f.FilialeNr = 1 AND f.IntArtikelNr IN (1, 2) ORDER BY 1"},
         {"200 " + success_body("true"), refused_booked, "500 " + failure_body("Die Auftragsposition nicht gefunden")}},
        {"update_rehamittel_status_hand_out",
         // Order 30008 carries aid 4702 on position 1 and has no receipt-position record yet.
         "",
         [](int, int) {
             // All requests ask for the same hand-out. Two that both found no receipt record could
             // each add one; the queries return the receipt rows and the number of movements, so a
             // doubled hand-out is visible.
             return WriterRequest{
                 "/update_rehamittel_status",
                 R"({"reha_nr":4702,"employee_number":3,"order_number":30008,"customer_number":10008})"};
         },
         {"SELECT BelegArt, BelegNr, BelegPosition, Registernummer, Himi_Nr FROM BelegPositionRM WHERE BelegNr = "
          "30008",
          "SELECT count(*) FROM REHABEWEGUNGEN WHERE rehanr = 4702 AND sonstiges = 'Ausgabe durch Velmo Auftrag 30008'",
          "SELECT STATUS, KUNDENNR FROM Rehamittel WHERE REHANR = 4702"}},
        {"recalculate_statutory_extra_payment_and_private_positions",
         // Even clients recalculate the co-payment, odd ones make a position of their own private:
         // in any order each position ends as the last writer of it leaves it.
         order_900(requests / 2),
         [](int c, int r) {
             if (c % 2 == 0) return WriterRequest{"/recalculate_statutory_extra_payment", R"({"order_nr":900})"};
             // Position 1 is left to the recalculation. Client 3 in round 4 takes 2 + 5 + 4 = 11,
             // and the last request takes 81, the highest position that order_900(80) creates.
             return WriterRequest{"/calculate_private_position", private_position(2 + (c / 2) * rounds + r)};
         },
         {positions_900, "SELECT SumTZ, SumDB1 FROM auftrag WHERE AuftragNr = 900"}},
        {"calculate_private_position",
         // Every other request makes a position private, the others only add the totals up again.
         order_900(requests),
         [](int c, int r) {
             const int i = index(c, r);
             // Even requests take positions 2, 4, ... 160, so 80 positions turn private and the
             // rest stay as seeded. A request that summed up before another one's change and
             // stored its result after it would leave totals that do not fit the positions.
             return WriterRequest{"/calculate_private_position", i % 2 == 0
                                                                     ? private_position(2 + i)
                                                                     : std::string(R"({"order_nr":900,"updates":[]})")};
         },
         {positions_900,
          "SELECT SumGNetto, SumGBrutto, SumMWSTHalb, SumMWSTVoll, SumGNettoMwStHalb, SumGNettoMwStVoll, "
          "SumGBruttoMwStHalb, SumGBruttoMwStVoll, SumTZ, SumDB1 FROM auftrag WHERE AuftragNr = 900"}},
        {"update_rmauftrag",
         order_900(20),
         [](int, int) {
             // The same change is repeated on one order of 21 positions, and both the positions
             // and the order are compared in every column.
             return WriterRequest{"/update_rmauftrag", R"({"reha_nr":4702,"order_nr":900,"himi_nr":"10.50.04.0001"})"};
         },
         {positions_900, "SELECT * FROM auftrag WHERE AuftragNr = 900"}},
        {"insert_fall",
         "",
         [](int, int) {
             return WriterRequest{"/insert_fall",
                                  R"({"customer_number":10003,"reha_nr":4702,"kt_nr":1,"start":"2024-10-01 00:00:00",)"
                                  R"("end":"2025-09-30 00:00:00","kt_type":2})"};
         },
         {"SELECT count(*), count(DISTINCT FallVNr), max(FallVNr) FROM Fallversorgung"}},
        {"insert_fallposition",
         "",
         [](int, int) {
             // The position is numbered within case 1233, so the competition is for the next
             // number of that case.
             return WriterRequest{"/insert_fallposition",
                                  R"({"fall_v_nr":1233,"receipt_number":30005,"customer_number":10007,"reha_nr":4703,)"
                                  R"("kt_nr":2,"employee_number":3,"fall_v_type_nr":7,"date":"2024-05-10 00:00:00",)"
                                  R"("kt_type":1,"branch_number":2})"};
         },
         {"SELECT count(*), count(DISTINCT FallVPosition), max(FallVPosition) FROM FallVersorgungsPosition WHERE "
          "FallVNr = 1233"}},
        {"insert_stk_history",
         "",
         [](int, int) {
             return WriterRequest{"/insert_stk_history", R"({"reha_nr":4702,"stk_type_nr":1})"};
         },
         {"SELECT count(*), count(DISTINCT LfdNr), max(LfdNr) FROM RehaSTKHistorie WHERE RehaNr = 4702"}},
        {"insert_wv",
         "",
         [](int, int) {
             // The highest number is read from both tables, so one that moved ahead without the
             // other shows up.
             return WriterRequest{
                 "/insert_wv", R"({"sector":"AU","fall_nr":30001,"employee_number":1,"order_start_date":"2025-01-02",)"
                               R"("timespan":14,"date":"2025-01-16","desc":"Nachfassen","to_wv_group_number":2})"};
         },
         {"SELECT count(*), count(DISTINCT WVZusatzNr), max(WVZusatzNr) FROM Wiedervorlagen WHERE SatzNr = 30001",
          "SELECT max(WVZusatzNr) FROM WVZusatz"}},
        {"files_upload",
         "",
         [](int c, int r) {
             return WriterRequest{"/files/upload", upload(c, r)};
         },
         {"SELECT count(*), count(DISTINCT StammDatenDateiNr), max(StammDatenDateiNr), count(DISTINCT SaveDateiname) "
          "FROM StammdatenDateien"}},
    };
}

// Holds no state: each case builds its own database, and every case in the list runs through both
// tests below.
class SeveralWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(SeveralWriters, TwoServicesOnOneDatabaseEndAsTheRequestsOneAfterAnother) {
    check_writers_case(GetParam(), {.services = 2, .clients_per_service = clients_per_service, .rounds = rounds});
}

// The lock waited for runs out (LockWait=1 for this service): the driver's text, nothing written;
// once the lock is given back the same request goes through.
TEST_P(SeveralWriters, ALockThatRunsOutAnswers500AndWritesNothing) {
    const WriterCase& c = GetParam();
    // A service for each case, with a short lock wait so that the refusal comes soon.
    Service service(Service::Options{.driver_attributes = "LockWait=1"});
    // Has to come before the snapshot and before the lock: the setup writes too, and would
    // otherwise count as a change or be blocked itself.
    if (!c.setup.empty()) execute_sql(service.database(), c.setup);
    const WriterRequest r = c.request(0, 0);
    // Covers every table, so a counter raised or a log row added before the failure is found as
    // well.
    const auto before = every_table(service.database());
    Reply reply;
    {
        // The holder changes nothing itself, so any difference from the snapshot comes from the
        // request. The end of the block rolls back and frees the lock, which the repeated request
        // at the end needs.
        WriteLock held(service.database());
        reply = post(service, r.path, r.body);
    }
    EXPECT_EQ(reply.status, 500);
    // HYT00 is the ODBC state for an expired timeout, and 5 is SQLite's code for a busy database.
    EXPECT_EQ(reply.body, failure_body("State: HYT00, Native error: 5, Message: Could not acquire a lock within the "
                                       "lock wait period (database is locked)"));
    EXPECT_EQ(every_table(service.database()), before);
    // Client 0 in round 0 must therefore be a request that succeeds when sent alone, in every case
    // of the list.
    EXPECT_EQ(post(service, r.path, r.body).status, 200);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Routes, SeveralWriters, ::testing::ValuesIn(writer_cases()),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// A request waits while another session holds the lock, and reads what that session committed.
TEST(SeveralWritersWait, ALockHeldElsewhereIsWaitedFor) {
    Service service;
    // Read before the lock is taken, as the base for the number expected later.
    const auto last = std::stoul(scalar(service.database(), "SELECT Wert FROM Nummernkreise WHERE LfdNr = 13"));
    WriteLock held(service.database());
    // Not committed yet: a request that went by the old value would answer last + 1 instead of
    // last + 101.
    held.run("UPDATE Nummernkreise SET Wert = Wert + 100 WHERE LfdNr = 13");
    const auto start = std::chrono::steady_clock::now();
    // Sent from another thread because this one has to commit before the request can finish.
    auto reply = std::async(std::launch::async,
                            [&] { return post(service, "/insert_customer", R"({"p_level":"1","name1":"Wartend"})"); });
    // Not an ASSERT: leaving the test here would destroy the future before the lock, and the
    // future's destructor waits for a request that the lock still blocks.
    EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout) << "it did not wait";
    held.commit();
    const Reply answer = reply.get();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
    // 100 from the other session and 1 from this request; the stored row is checked below as well
    // as the answer.
    EXPECT_EQ(answer.body, success_body(std::to_string(last + 101)));
    EXPECT_EQ(scalar(service.database(), "SELECT KundenNr FROM Kunden WHERE NAME1 = 'Wartend'"),
              std::to_string(last + 101));
}

}  // namespace
}  // namespace tessaro::test
