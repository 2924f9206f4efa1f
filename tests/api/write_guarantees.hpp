// The two guarantees of every route that writes, each a runner over a table of cases:
// - a later statement fails: the route answers the failure, and nothing of the request stays (every
//   row of every table and every file of the service's directory as before); once the fault is
//   gone the same request goes through, so nothing was left locked or half done;
// - several writers at once: the answers and the final state are those of the same requests sent
//   one after another to one service.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support.hpp"

namespace tessaro::test {

using Rows = std::vector<std::vector<std::string>>;

// Every row of every table of the database file, each table in rowid order.
std::vector<Rows> every_table(const std::filesystem::path& database);

// Every regular file below the service's working directory with its content, but for the
// service's own (its log, output, configuration and database files).
std::map<std::string, std::string> stored_files(const Service& service);

// "<status> <body>": how answers are compared.
std::string answer_text(const Reply& reply);

// ---- a later statement fails -----------------------------------------------------------------

// One write route whose statement fails after (or at) its first write.
struct FailureCase {
    const char* name;
    std::string path;
    std::string body;
    // Where the refusing triggers sit, each "BEFORE <event> ON <table> [WHEN <condition>]": the
    // statement that fires one fails with the trigger's text, which the answer must carry. Empty
    // when the case itself makes a statement fail (a key the database refuses).
    std::vector<std::string> refuse;
    // The answer body once the triggers are gone; empty: any answer with status 200.
    std::string then = {};
    std::string setup = {};  // SQL on the fresh database before everything else
    // Files written below the service's working directory first (path relative to it, content).
    std::vector<std::pair<std::string, std::string>> files = {};

    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

// The text every refusing trigger raises.
inline constexpr const char* refusal_text = "refused by the test";

// Runs the case on a fresh service and checks the answer (status 500, the database's message, which
// starts "State: "), that nothing of the request stayed, and (with triggers) that the same request
// goes through and writes once they are dropped.
void check_failure_case(const FailureCase& c);

// ---- several writers at once -----------------------------------------------------------------

struct WriterRequest {
    std::string path;
    std::string body;
};

// One route (or routes that meet on the same rows) under several writers.
struct WriterCase {
    const char* name;
    std::string setup;  // SQL on the fresh database before the requests
    std::function<WriterRequest(int client, int round)> request;
    std::vector<std::string> state;  // queries whose rows are the state compared
    // Where the answers depend on the order of the requests (a booking before or after a
    // deletion): each answer must be one of these, and the state queries are written so that
    // every order gives the same state. Empty: the answers, sorted, equal those one after another.
    std::vector<std::string> answers = {};

    friend void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }
};

// How many write at once: `clients_per_service` clients on each of `services` service processes
// on one database file, each sending `rounds` requests one after another.
struct Writers {
    int services = 2;
    int clients_per_service = 16;
    int rounds = 5;
    int clients() const { return services * clients_per_service; }
};

struct WritersOutcome {
    std::vector<std::string> answers;  // answer_text of each, sorted
    std::vector<Rows> state;           // the rows of each state query
};

// The requests of every client one after another, on one fresh service.
WritersOutcome one_after_another(const WriterCase& c, const Writers& writers);
// The same requests at once. The first service is `first` when given (the case's setup is run on
// its database), else a fresh one; the others are fresh services on its database file.
WritersOutcome at_once(const WriterCase& c, const Writers& writers, const Service* first = nullptr);

// Both runs, compared: every answer one after another is a success and the answers at once are
// the same (or each answer of both runs is one of c.answers), and the final states are equal.
// Returns the outcome at once, for checks of the caller's own.
WritersOutcome check_writers_case(const WriterCase& c, const Writers& writers = {}, const Service* first = nullptr);

}  // namespace tessaro::test
