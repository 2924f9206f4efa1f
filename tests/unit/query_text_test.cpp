// The text rules of the query mode and /execute_query: statement list, value text, result files.
#include <gtest/gtest.h>

#include "sql/query_text.hpp"

namespace tessaro::query {
namespace {

TEST(QueryText, SplitsAtEverySemicolon) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string_view> statements;
    } cases[] = {
        {"empty input", "", {}},
        {"only semicolons", ";;;", {}},
        {"one statement without semicolon", "SELECT 1", {"SELECT 1"}},
        {"two statements", "SELECT 1;SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"blanks and line breaks kept", " SELECT 1 ;\n SELECT 2\n", {" SELECT 1 ", "\n SELECT 2\n"}},
        {"a trailing line feed is a statement", "SELECT 1;\n", {"SELECT 1", "\n"}},
        {"a trailing semicolon adds nothing", "SELECT 1;", {"SELECT 1"}},
        {"empty pieces between skipped", "SELECT 1;;SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"leading semicolon", ";SELECT 1", {"SELECT 1"}},
        {"a blank is not empty", "SELECT 1; ;SELECT 2", {"SELECT 1", " ", "SELECT 2"}},
        {"quotes are not looked at", "SELECT 'a;b'", {"SELECT 'a", "b'"}},
        {"comments are not looked at", "SELECT 1 -- x;y\n", {"SELECT 1 -- x", "y\n"}},
        {"multi-byte text kept", "SELECT 'Süd';SELECT '€'", {"SELECT 'Süd'", "SELECT '€'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_statements(c.text), c.statements);
    }
}

TEST(QueryText, ValueTextPutsAZeroBeforeALeadingDecimalPoint) {
    const std::pair<std::string, std::string> cases[] = {
        {".5", "0.5"},
        {".25", "0.25"},
        {".0", "0.0"},
        {".9x", "0.9x"},  // only the first two characters count
        {"-.5", "-.5"},
        {"+.5", "+.5"},
        {".", "."},
        {"..5", "..5"},
        {". 5", ". 5"},
        {".e5", ".e5"},
        {"", ""},
        {"0.5", "0.5"},
        {"12.50", "12.50"},
        {"a.5", "a.5"},
        {".\xd9\xa1", ".\xd9\xa1"},  // an Arabic-Indic digit is not a digit here
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(value_text(text), expected) << text;
}

TEST(QueryText, ApplyValueTextKeepsNull) {
    sql::Rows rows = {{".5", std::nullopt, "x"}, {"", "-.5", ".75"}};
    apply_value_text(rows);
    const sql::Rows expected = {{"0.5", std::nullopt, "x"}, {"", "-.5", "0.75"}};
    EXPECT_EQ(rows, expected);
}

TEST(QueryText, ResultFilesAreNamedFromTheOutputPathUpToItsLastDot) {
    const struct {
        std::string output;
        std::size_t index;
        std::string file;
    } cases[] = {
        {"out.txt", 0, "out_0.txt"},
        {"out.txt", 12, "out_12.txt"},
        {"results.tar.gz", 1, "results.tar_1.txt"},
        {"dir/out.csv", 2, "dir/out_2.txt"},
        {"out", 0, "_0.txt"},  // no dot: empty base
        {"out.", 0, "out_0.txt"},
        {".hidden", 3, "_3.txt"},
        {"./out", 0, "_0.txt"},          // the dot of "./" is the last one
        {"dir.v2/out", 1, "dir_1.txt"},  // a dot in a directory name cuts there
        {"dir.v2/out.txt", 1, "dir.v2/out_1.txt"},
        {"/tmp/ä.txt", 0, "/tmp/ä_0.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(result_file_name(output_base(c.output), c.index), c.file);
    }
}

TEST(QueryText, ResultFileContent) {
    const struct {
        const char* name;
        sql::Rows rows;
        std::string content;
    } cases[] = {
        {"no rows", {}, "OK"},
        {"one value", {{"1"}}, "1\n"},
        {"columns and rows", {{"1", "a"}, {"2", "b"}}, "1 | a\n2 | b\n"},
        {"NULL and the empty text", {{std::nullopt, "", "x"}}, "NULL |  | x\n"},
        {"value text", {{".25", "-.5", "NULL"}}, "0.25 | -.5 | NULL\n"},
        {"a row without columns", {{}}, "\n"},
        {"line breaks in values kept", {{"a\nb"}}, "a\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result_file_content(c.rows), c.content);
    }
    EXPECT_EQ(error_file_content(Error{"State: 42000, Native error: 1, Message: near \"x\": syntax error"}),
              "Fehler bei query: State: 42000, Native error: 1, Message: near \"x\": syntax error");
}

}  // namespace
}  // namespace tessaro::query
