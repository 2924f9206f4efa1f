// /files/read_directory, /files/read_files, /files/delete_files and /files/upload_at on real
// directories of their own; the database plays no part.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "document_fixture.hpp"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

class DirectoryAccess : public SandboxRoutes {
protected:
    TempDir dir;
    std::string at(const std::string& name) const { return (dir.path / name).string(); }
    static std::string read_body(const std::string& base, const std::vector<std::string>& names) {
        std::string files;
        for (const auto& name : names) files += (files.empty() ? "\"" : ",\"") + name + "\"";
        return R"({"base_path":")" + base + R"(","files":[)" + files + "]}";
    }
};

// The strings of a JSON array of plain strings, sorted.
std::vector<std::string> sorted_strings(const std::string& body) {
    std::vector<std::string> strings;
    const auto start = body.find('[');
    for (auto at = body.find('"', start); at != std::string::npos && at < body.rfind(']');) {
        const auto end = body.find('"', at + 1);
        strings.push_back(body.substr(at + 1, end - at - 1));
        at = body.find('"', end + 1);
    }
    std::ranges::sort(strings);
    return strings;
}

TEST_F(DirectoryAccess, ListsFilesAndSubdirectories) {
    write_file(dir.path / "a.pdf", "a");
    write_file(dir.path / "b.txt", "b");
    fs::create_directories(dir.path / "sub/inner");
    auto reply = call("/files/read_directory", dir.path.string());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(sorted_strings(reply.body), (std::vector<std::string>{at("a.pdf"), at("b.txt"), at("sub")}));
    // With a trailing separator the paths carry no doubled one.
    reply = call("/files/read_directory", dir.path.string() + "/");
    EXPECT_EQ(sorted_strings(reply.body), (std::vector<std::string>{at("a.pdf"), at("b.txt"), at("sub")}));
    EXPECT_EQ(call("/files/read_directory", at("sub/inner")).body, success_body("[]"));
    write_file(dir.path / "sub/inner/ok.txt", "x");
    // An entry whose name is not UTF-8 cannot be answered as a string and is left out. (Wine shows
    // the Windows program such a name with U+FFFD in place of the byte: a name Windows can hold.)
    if (!windows_program()) {
        write_file(dir.path / "sub/inner/\xff.txt", "x");
        EXPECT_EQ(call("/files/read_directory", at("sub/inner")).body,
                  success_body("[\"" + at("sub/inner/ok.txt") + "\"]"));
    }

    const std::string invalid = failure_body("Ungültiges Verzeichnis");
    check("/files/read_directory", {
                                       {"empty body", "", 400, invalid},
                                       {"a file", at("a.pdf"), 400, invalid},
                                       {"missing", at("fehlt"), 400, invalid},
                                   });
}

TEST_F(DirectoryAccess, ReadsFilesInTheirOrder) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    write_file(dir.path / "b.bin", bytes);
    fs::create_directories(dir.path / "sub");
    write_file(dir.path / "sub/x.pdf", "x");
    auto reply = call("/files/read_files", read_body(dir.path.string(), {"sub/x.pdf", "b.bin"}));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body(R"([{"file_name":"sub/x.pdf","data":")" + to_base64("x") +
                                       R"("},{"file_name":"b.bin","data":")" + to_base64(bytes) + R"("}])"));
    // The separator is added also after one that ends the base path.
    reply = call("/files/read_files", read_body(dir.path.string() + "/", {"sub/x.pdf"}));
    EXPECT_EQ(reply.body, success_body(R"([{"file_name":"sub/x.pdf","data":"eA=="}])"));
    EXPECT_EQ(call("/files/read_files", read_body(at("fehlt"), {})).body, success_body("[]"));

    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    check("/files/read_files",
          {
              {"missing file", read_body(dir.path.string(), {"b.bin", "fehlt"}), 500,
               failure_body("No such file or directory (os error 2)")},
              {"a directory", read_body(dir.path.string(), {"sub"}), 500, failure_body("Is a directory (os error 21)")},
              {"a FIFO is not waited for", read_body(dir.path.string(), {"fifo"}), 500,
               failure_body("Not a regular file")},
              {"files missing", R"({"base_path":"/tmp"})", 400, R"({"success":false,"message":"missing field `files`)",
               true},
          });
}

TEST_F(DirectoryAccess, DeletesUpToTheFirstFailure) {
    for (const char* name : {"a", "c", "d"}) write_file(dir.path / name, name);
    fs::create_directories(dir.path / "leer");
    auto reply = call("/files/delete_files", read_body(dir.path.string(), {"a", "b", "c"}));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("No such file or directory (os error 2)"));
    EXPECT_FALSE(fs::exists(dir.path / "a"));
    EXPECT_TRUE(fs::exists(dir.path / "c"));

    // A directory is not a file: it stays, also when it is empty.
    reply = call("/files/delete_files", read_body(dir.path.string(), {"leer"}));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, failure_body("Is a directory (os error 21)"));
    EXPECT_TRUE(fs::is_directory(dir.path / "leer"));

    EXPECT_EQ(call("/files/delete_files", read_body(dir.path.string(), {"c", "d"})).body, success_body("true"));
    EXPECT_FALSE(fs::exists(dir.path / "c"));
    EXPECT_FALSE(fs::exists(dir.path / "d"));
    EXPECT_EQ(call("/files/delete_files", read_body(dir.path.string(), {})).body, success_body("true"));
}

std::string upload_at_body(const std::string& directory, const std::string& filename, bool override,
                           const std::string& content, unsigned task = 17) {
    return R"({"directory":")" + directory + R"(","task_id":)" + std::to_string(task) + R"(,"filename":")" + filename +
           R"(","override":)" + (override ? "true" : "false") + R"(,"base64":")" + to_base64(content) + "\"}";
}

TEST_F(DirectoryAccess, UploadAtCreatesTheDirectoriesAndTakesFreeNames) {
    const std::string base = at("neu/tiefer");
    auto reply = call("/files/upload_at", upload_at_body(base, "report.pdf", false, "erste"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success_body(R"({"new_filename":null})"));
    EXPECT_EQ(read_file(dir.path / "neu/tiefer/17/report.pdf"), "erste");

    write_file(dir.path / "neu/tiefer/17/report_0.pdf", "schon da");
    reply = call("/files/upload_at", upload_at_body(base, "report.pdf", false, "dritte"));
    EXPECT_EQ(reply.body, success_body(R"({"new_filename":"report_1.pdf"})"));
    EXPECT_EQ(read_file(dir.path / "neu/tiefer/17/report_1.pdf"), "dritte");
    EXPECT_EQ(read_file(dir.path / "neu/tiefer/17/report.pdf"), "erste");
    EXPECT_EQ(read_file(dir.path / "neu/tiefer/17/report_0.pdf"), "schon da");

    // Without extension; an empty content is an empty file.
    EXPECT_EQ(call("/files/upload_at", upload_at_body(base, "README", false, "")).body,
              success_body(R"({"new_filename":null})"));
    EXPECT_EQ(call("/files/upload_at", upload_at_body(base, "README", false, "zwei")).body,
              success_body(R"({"new_filename":"README_0"})"));
    EXPECT_EQ(read_file(dir.path / "neu/tiefer/17/README"), "");

    // Override replaces the file as a whole.
    EXPECT_EQ(call("/files/upload_at", upload_at_body(base, "report.pdf", true, "ersetzt")).body,
              success_body(R"({"new_filename":null})"));
    EXPECT_EQ(read_file(dir.path / "neu/tiefer/17/report.pdf"), "ersetzt");
    EXPECT_EQ(files_below(dir.path / "neu/tiefer/17"),
              (std::set<std::string>{"README", "README_0", "report.pdf", "report_0.pdf", "report_1.pdf"}));
}

TEST_F(DirectoryAccess, UploadAtFailures) {
    fs::create_directories(dir.path / "17/ordner/inhalt");
    write_file(dir.path / "datei", "kein Verzeichnis");
    check("/files/upload_at",
          {
              {"a directory where the file should go", upload_at_body(dir.path.string(), "ordner", true, "x"), 500,
               failure_body("Is a directory (os error 21)")},
              {"a file where the directory should be", upload_at_body(at("datei"), "a.pdf", false, "x"), 500,
               R"({"success":false,"message":")", true},
              {"invalid base64",
               R"({"directory":")" + dir.path.string() +
                   R"(","task_id":17,"filename":"a.pdf","override":false,"base64":"YWJ"})",
               500, failure_body("Invalid input length")},
              {"a name with a directory part", upload_at_body(dir.path.string(), "../a.pdf", false, "x"), 400,
               failure_body("Ungültiger Dateiname")},
              {"override missing", R"({"directory":"/tmp","task_id":1,"filename":"a","base64":""})", 400,
               R"({"success":false,"message":"missing field `override`)", true},
          });
    EXPECT_TRUE(fs::is_directory(dir.path / "17/ordner/inhalt"));
    EXPECT_EQ(files_below(dir.path / "17"), std::set<std::string>{});  // no temporary file left
    // A taken name that is a directory is skipped like a file.
    EXPECT_EQ(call("/files/upload_at", upload_at_body(dir.path.string(), "ordner", false, "x")).body,
              success_body(R"({"new_filename":"ordner_0"})"));
}

// A link of the file's name is never written through: with override the file replaces the link,
// without it the name counts as taken.
TEST_F(DirectoryAccess, UploadAtNeverWritesThroughALink) {
    write_file(dir.path / "ziel.pdf", "bleibt");
    fs::create_directories(dir.path / "17");
    fs::create_symlink(dir.path / "ziel.pdf", dir.path / "17/report.pdf");
    EXPECT_EQ(call("/files/upload_at", upload_at_body(dir.path.string(), "report.pdf", false, "neu")).body,
              success_body(R"({"new_filename":"report_0.pdf"})"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "17/report.pdf"));
    EXPECT_EQ(call("/files/upload_at", upload_at_body(dir.path.string(), "report.pdf", true, "ersetzt")).body,
              success_body(R"({"new_filename":null})"));
    EXPECT_FALSE(fs::is_symlink(dir.path / "17/report.pdf"));
    EXPECT_EQ(read_file(dir.path / "17/report.pdf"), "ersetzt");
    EXPECT_EQ(read_file(dir.path / "17/report_0.pdf"), "neu");
    EXPECT_EQ(read_file(dir.path / "ziel.pdf"), "bleibt");
}

TEST_F(DirectoryAccess, ParallelUploadsOfOneNameKeepEveryFile) {
    constexpr int uploads = 8;
    std::vector<std::future<Reply>> replies;
    for (int i = 0; i < uploads; ++i)
        replies.push_back(std::async(std::launch::async, [&, i] {
            return call("/files/upload_at",
                        upload_at_body(dir.path.string(), "scan.pdf", false, "Inhalt " + std::to_string(i)));
        }));
    for (auto& reply : replies) EXPECT_EQ(reply.get().status, 200);
    const auto names = files_below(dir.path / "17");
    EXPECT_EQ(names.size(), 8u);
    std::set<std::string> contents;
    for (const auto& name : names) contents.insert(read_file(dir.path / "17" / name));
    EXPECT_EQ(contents.size(), 8u);
    EXPECT_TRUE(names.contains("scan.pdf"));
    EXPECT_TRUE(names.contains("scan_6.pdf"));
}

}  // namespace
}  // namespace tessaro::test
