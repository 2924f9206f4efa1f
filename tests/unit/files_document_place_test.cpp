// The document store's directory scheme, its names and the checks on names and numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handler/files/document_place.hpp"

namespace tessaro::handler::files {
namespace {

TEST(DocumentPlace, DirectoryAndShortNameSchemes) {
    struct Case {
        const char* name;
        std::uint32_t number;
        std::string file_name;
        Naming naming;
        std::string expected;  // below the storage directory "store"
    };
    const std::vector<Case> cases = {
        {"directory names", 12345, "Befund.pdf", Naming::directory_names, "store/stammdat/12/345/Befund.pdf"},
        {"subdirectory without leading zeros", 12005, "Befund.pdf", Naming::directory_names,
         "store/stammdat/12/5/Befund.pdf"},
        {"subdirectory 0", 12000, "Befund.pdf", Naming::directory_names, "store/stammdat/12/0/Befund.pdf"},
        {"short name", 12345, "Befund.pdf", Naming::short_names, "store/stammdat/12/12345.pdf"},
        {"short name keeps eight digits", 123456789, "Befund.pdf", Naming::short_names,
         "store/stammdat/123456/23456789.pdf"},
        {"name without point is its own extension", 12345, "Befund", Naming::short_names,
         "store/stammdat/12/12345.Befund"},
        {"last extension only", 12345, "scan.final.pdf", Naming::short_names, "store/stammdat/12/12345.pdf"},
        {"name ending in a point", 12345, "scan.", Naming::short_names, "store/stammdat/12/12345."},
        {"three digits: group is stammdat", 999, "a.pdf", Naming::directory_names, "store/stammdat/999/a.pdf"},
        {"first number of an empty table", 2, "a.pdf", Naming::directory_names, "store/stammdat/2/a.pdf"},
        {"one digit, short name", 2, "a.pdf", Naming::short_names, "store/stammdat/2.pdf"},
        {"four digits", 1000, "a.pdf", Naming::directory_names, "store/stammdat/1/0/a.pdf"},
        {"largest number", 4294967295, "a.pdf", Naming::short_names, "store/stammdat/4294967/94967295.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stored_file_path("store", c.number, c.file_name, c.naming).string(), c.expected);
    }
    // A trailing separator of the storage directory gives the same paths.
    EXPECT_EQ(stored_file_path("store/", 12005, "a.pdf", Naming::directory_names).string(),
              "store/stammdat/12/5/a.pdf");
}

TEST(DocumentPlace, SaveNameKeepsEveryDigit) {
    EXPECT_EQ(save_name(123456789, "Befund.pdf"), "123456789.pdf");
    EXPECT_EQ(save_name(12345, "Befund"), "12345.Befund");
    EXPECT_EQ(save_name(12345, "scan.final.pdf"), "12345.pdf");
    EXPECT_EQ(save_name(12345, "scan."), "12345.");
}

TEST(DocumentPlace, CandidatesInLookupOrder) {
    const auto paths = [](const std::vector<std::filesystem::path>& candidates) {
        std::vector<std::string> texts;
        for (const auto& c : candidates) texts.push_back(c.string());
        return texts;
    };
    EXPECT_EQ(paths(stored_file_candidates("s", 12005, "Befund.pdf", "12005.pdf")),
              (std::vector<std::string>{"s/stammdat/12/5/Befund.pdf", "s/stammdat/12/5/12005.pdf",
                                        "s/stammdat/12/Befund.pdf", "s/stammdat/12/12005.pdf"}));
    // Nine digits: the short name is a place of its own, last.
    EXPECT_EQ(paths(stored_file_candidates("s", 123456789, "Befund.pdf", "123456789.pdf")),
              (std::vector<std::string>{"s/stammdat/123456/789/Befund.pdf", "s/stammdat/123456/789/123456789.pdf",
                                        "s/stammdat/123456/Befund.pdf", "s/stammdat/123456/123456789.pdf",
                                        "s/stammdat/123456/23456789.pdf"}));
    // Without Dateiname the short name takes the save name's extension.
    EXPECT_EQ(paths(stored_file_candidates("s", 123456789, std::nullopt, "123456789.pdf")),
              (std::vector<std::string>{"s/stammdat/123456/789/123456789.pdf", "s/stammdat/123456/123456789.pdf",
                                        "s/stammdat/123456/23456789.pdf"}));
    // Names that are not plain are never probed: an absolute name would replace the whole path.
    EXPECT_EQ(paths(stored_file_candidates("s", 12005, "/etc/hostname", "12005.pdf")),
              (std::vector<std::string>{"s/stammdat/12/5/12005.pdf", "s/stammdat/12/12005.pdf"}));
    EXPECT_TRUE(stored_file_candidates("s", 12005, "..", "").empty());
    EXPECT_TRUE(stored_file_candidates("s", 12005, std::nullopt, std::nullopt).empty());
}

TEST(DocumentPlace, PlainNames) {
    for (const std::string name : {"Befund.pdf", "Foto Badezimmer.jpg", ".hidden", "a..b", "Ärztebrief"})
        EXPECT_TRUE(is_plain_name(name)) << name;
    for (const std::string& name :
         std::vector<std::string>{"", ".", "..", "a/b", "/etc/passwd", "a\\b", "c:x", std::string("a\0b", 3)})
        EXPECT_FALSE(is_plain_name(name)) << name;
}

TEST(DocumentPlace, DocumentNumbers) {
    EXPECT_EQ(parse_document_number("12001"), 12001u);
    EXPECT_EQ(parse_document_number("012001"), 12001u);
    EXPECT_EQ(parse_document_number("4294967295"), 4294967295u);
    for (const char* text : {"", "+12001", "-1", "4294967296", "99999999999999999999", "12 ", "1.0", "abc"})
        EXPECT_EQ(parse_document_number(text), std::nullopt) << text;
}

TEST(DocumentPlace, NumberedNames) {
    EXPECT_EQ(numbered_name("report.pdf", 0), "report_0.pdf");
    EXPECT_EQ(numbered_name("report.pdf", 12), "report_12.pdf");
    EXPECT_EQ(numbered_name("archive.tar.gz", 1), "archive.tar_1.gz");
    EXPECT_EQ(numbered_name("README", 0), "README_0");
    EXPECT_EQ(numbered_name(".bashrc", 0), ".bashrc_0");
}

}  // namespace
}  // namespace tessaro::handler::files
