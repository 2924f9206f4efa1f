#include "write_guarantees.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <latch>
#include <memory>
#include <thread>

namespace tessaro::test {

namespace fs = std::filesystem;

std::vector<Rows> every_table(const fs::path& database) {
    std::vector<Rows> tables;
    for (const auto& table :
         query_rows(database,
                    "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))
        tables.push_back(query_rows(database, "SELECT * FROM \"" + table.at(0) + "\" ORDER BY rowid"));
    return tables;
}

std::map<std::string, std::string> stored_files(const Service& service) {
    std::map<std::string, std::string> files;
    const fs::path dir = service.dir();
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), dir).string();
        if (it.depth() == 0 && (name == "logs" || name == "output.txt" || name == "config.json" ||
                                name.starts_with(service.database().filename().string()))) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.emplace(name, read_file(it->path()));
    }
    return files;
}

std::string answer_text(const Reply& reply) { return std::to_string(reply.status) + " " + reply.body; }

// ---- a later statement fails -----------------------------------------------------------------

void check_failure_case(const FailureCase& c) {
    Service service;
    const fs::path database = service.database();
    if (!c.setup.empty()) execute_sql(database, c.setup);
    for (const auto& [name, content] : c.files) {
        fs::create_directories((service.dir() / name).parent_path());
        write_file(service.dir() / name, content);
    }
    std::string triggers, drop;
    for (std::size_t i = 0; i < c.refuse.size(); ++i) {
        const std::string name = "refuse_" + std::to_string(i);
        triggers +=
            "CREATE TRIGGER " + name + " " + c.refuse[i] + " BEGIN SELECT RAISE(ABORT, '" + refusal_text + "'); END;";
        drop += "DROP TRIGGER " + name + ";";
    }
    if (!triggers.empty()) execute_sql(database, triggers);
    const auto tables = every_table(database);
    const auto files = stored_files(service);

    const Reply reply = post(service, c.path, c.body);
    EXPECT_EQ(reply.status, 500) << reply.body;
    EXPECT_TRUE(reply.body.starts_with(R"({"success":false,"message":"State: )")) << reply.body;
    if (!c.refuse.empty()) {
        EXPECT_TRUE(reply.body.contains(refusal_text)) << reply.body;
    }
    EXPECT_TRUE(every_table(database) == tables) << "a table changed";
    EXPECT_EQ(stored_files(service), files);
    if (c.refuse.empty()) return;

    // Nothing was left locked or half done: without the triggers the request does its work.
    execute_sql(database, drop);
    const Reply again = post(service, c.path, c.body);
    EXPECT_EQ(again.status, 200) << again.body;
    if (!c.then.empty()) {
        EXPECT_EQ(again.body, c.then);
    }
    EXPECT_FALSE(every_table(database) == tables && stored_files(service) == files)
        << "the request writes nothing: the triggers stopped no write";
}

// ---- several writers at once -----------------------------------------------------------------

namespace {

std::vector<Rows> state_of(const fs::path& database, const WriterCase& c) {
    std::vector<Rows> state;
    for (const auto& query : c.state) state.push_back(query_rows(database, query));
    return state;
}

// The answers of `a` that `b` lacks (both sorted), at most five, for the failure message.
std::string missing_from(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> missing;
    std::ranges::set_difference(a, b, std::back_inserter(missing));
    std::string text = std::to_string(missing.size()) + " answers:";
    for (std::size_t i = 0; i < missing.size() && i < 5; ++i) text += "\n  " + missing[i];
    return text;
}

}  // namespace

WritersOutcome one_after_another(const WriterCase& c, const Writers& writers) {
    Service service;
    if (!c.setup.empty()) execute_sql(service.database(), c.setup);
    WritersOutcome outcome;
    for (int client = 0; client < writers.clients(); ++client) {
        for (int round = 0; round < writers.rounds; ++round) {
            const WriterRequest r = c.request(client, round);
            outcome.answers.push_back(answer_text(post(service, r.path, r.body)));
        }
    }
    std::ranges::sort(outcome.answers);
    outcome.state = state_of(service.database(), c);
    return outcome;
}

WritersOutcome at_once(const WriterCase& c, const Writers& writers, const Service* first) {
    std::vector<std::unique_ptr<Service>> own;
    std::vector<const Service*> services;
    if (first == nullptr) {
        own.push_back(std::make_unique<Service>());
        first = own.back().get();
    }
    services.push_back(first);
    if (!c.setup.empty()) execute_sql(first->database(), c.setup);
    for (int i = 1; i < writers.services; ++i) {
        own.push_back(std::make_unique<Service>(Service::Options{.database = first->database()}));
        services.push_back(own.back().get());
    }
    const int clients = writers.clients();
    std::vector<std::vector<std::string>> answers(clients);
    std::latch start(clients);
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&, client] {
            const Service& service = *services[client / writers.clients_per_service];
            start.arrive_and_wait();
            for (int round = 0; round < writers.rounds; ++round) {
                const WriterRequest r = c.request(client, round);
                answers[client].push_back(answer_text(post(service, r.path, r.body)));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    WritersOutcome outcome;
    for (auto& of_client : answers) outcome.answers.insert(outcome.answers.end(), of_client.begin(), of_client.end());
    std::ranges::sort(outcome.answers);
    outcome.state = state_of(first->database(), c);
    return outcome;
}

WritersOutcome check_writers_case(const WriterCase& c, const Writers& writers, const Service* first) {
    const WritersOutcome alone = one_after_another(c, writers);
    WritersOutcome together = at_once(c, writers, first);
    if (c.answers.empty()) {
        for (const auto& answer : alone.answers) EXPECT_TRUE(answer.starts_with("200 ")) << answer;
        EXPECT_TRUE(together.answers == alone.answers)
            << "at once, not one after another: " << missing_from(together.answers, alone.answers)
            << "\none after another, not at once: " << missing_from(alone.answers, together.answers);
    } else {
        for (const WritersOutcome* outcome : {&alone, static_cast<const WritersOutcome*>(&together)})
            for (const auto& answer : outcome->answers)
                EXPECT_NE(std::ranges::find(c.answers, answer), c.answers.end()) << answer;
    }
    EXPECT_EQ(together.state, alone.state);
    return together;
}

}  // namespace tessaro::test
