// Symbolic links inside the document store: /files/download, /files/copy and /files/upload never
// follow one below the storage directory. A link where a stored file, a group directory or a name
// directory should be counts as missing; nothing is read or written through it, and nothing lands
// outside the store.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "document_fixture.hpp"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

// Every entry below `directory` with the content of its regular files ("<dir>" for directories,
// "-> target" for links).
std::map<std::string, std::string> snapshot(const fs::path& directory) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        const std::string name = fs::relative(entry.path(), directory).string();
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "<dir>";
        else
            entries[name] = read_file(entry.path());
    }
    return entries;
}

class StoreLinks : public DocumentStore {
protected:
    fs::path outside() const { return service.dir() / "outside"; }
    fs::path config() const { return service.dir() / "config.json"; }

    // The store with the files of 12001 and 12003, and a tree of the same shape outside it.
    void lay_out() const {
        fs::remove_all(documents());
        for (const auto& root : {documents(), outside()}) {
            const std::string kind = root == documents() ? "Inhalt " : "geheim ";
            fs::create_directories(root / "stammdat/12/1");
            fs::create_directories(root / "stammdat/12/3");
            write_file(root / "stammdat/12/1/Verordnung.pdf", kind + "12001");
            write_file(root / "stammdat/12/3/Angebot.pdf", kind + "12003");
        }
        fs::create_directories(outside() / "stammdat/12/11");
    }
    // Puts a link at `below` (relative to the storage directory) in place of what is there.
    void link(const std::string& below, const fs::path& target) const {
        fs::remove_all(documents() / below);
        fs::create_directories((documents() / below).parent_path());
        fs::create_symlink(target, documents() / below);
    }
};

std::string copy_body(unsigned number, bool copy) {
    return R"({"filter":{"file_nr":)" + std::to_string(number) + R"(},"copy":)" + (copy ? "true" : "false") +
           R"(,"new_file":{}})";
}

TEST_F(StoreLinks, ALinkCountsAsMissingAndNothingGoesThroughIt) {
    SKIP_FOR_WINDOWS_PROGRAM("Wine shows the host's symbolic links as the files they lead to (no reparse points)");
    const std::string not_found = failure_body("Datei nicht gefunden");
    const std::string nothing = success_body("false");
    const std::string linked = failure_body("Too many levels of symbolic links (os error 40)");
    struct Link {
        std::string below;  // the link's place, relative to the storage directory
        fs::path target;    // relative to the outside tree; empty: config.json
    };
    struct Case {
        const char* name;
        std::vector<Link> links;
        std::string route;
        std::string body;
        int status;
        std::string reply;
        std::string rows = "10";
        std::function<void()> check = [] {};
        std::string regular = {};  // a further regular file in the store (content "echt")
    };
    const std::vector<Case> cases = {
        {"download of a stored file that is a link to config.json",
         {{"stammdat/12/1/Verordnung.pdf", ""}},
         "/files/download",
         "12001",
         400,
         not_found},
        {"download through a linked name directory",
         {{"stammdat/12/1", "stammdat/12/1"}},
         "/files/download",
         "12001",
         400,
         not_found},
        {"download through a linked group directory",
         {{"stammdat/12", "stammdat/12"}},
         "/files/download",
         "12001",
         400,
         not_found},
        {"download through a linked stammdat", {{"stammdat", "stammdat"}}, "/files/download", "12001", 400, not_found},
        {"download finds the regular file under the save name past a link",
         {{"stammdat/12/1/Verordnung.pdf", ""}},
         "/files/download",
         "12001",
         200,
         success_body("\"" + to_base64("echt") + "\""),
         "10",
         [] {},
         "stammdat/12/1/12001.pdf"},
        {"copy from a stored file that is a link",
         {{"stammdat/12/1/Verordnung.pdf", ""}},
         "/files/copy",
         copy_body(12001, true),
         200,
         nothing},
        {"copy through a linked group directory",
         {{"stammdat/12", "stammdat/12"}},
         "/files/copy",
         copy_body(12001, true),
         200,
         nothing},
        {"move of a stored file that is a link",
         {{"stammdat/12/1/Verordnung.pdf", ""}},
         "/files/copy",
         copy_body(12001, false),
         200,
         nothing,
         "10",
         [&] { EXPECT_EQ(scalar("SELECT COUNT(*) FROM StammdatenDateien WHERE StammDatenDateiNr = 12001"), "1"); }},
        {"copy into a linked name directory",
         {{"stammdat/12/11", "stammdat/12/11"}},
         "/files/copy",
         copy_body(12003, true),
         500,
         linked},
        {"move into a linked name directory",
         {{"stammdat/12/11", "stammdat/12/11"}},
         "/files/copy",
         copy_body(12003, false),
         500,
         linked,
         "10",
         [&] {
             EXPECT_EQ(read_file(documents() / "stammdat/12/3/Angebot.pdf"), "Inhalt 12003");
             EXPECT_EQ(scalar("SELECT COUNT(*) FROM StammdatenDateien WHERE StammDatenDateiNr = 12003"), "1");
         }},
        {"upload into a linked group directory",
         {{"stammdat/12", "stammdat/12"}},
         "/files/upload",
         upload_body("a.pdf", "neu"),
         500,
         linked},
        {"upload into a linked stammdat",
         {{"stammdat", "stammdat"}},
         "/files/upload",
         upload_body("a.pdf", "neu"),
         500,
         linked},
        {"upload into a linked name directory",
         {{"stammdat/12/11", "stammdat/12/11"}},
         "/files/upload",
         upload_body("a.pdf", "neu"),
         500,
         linked},
        {"upload where a link stands for the file: the file replaces the link",
         {{"stammdat/12/11/Verordnung.pdf", "stammdat/12/1/Verordnung.pdf"}},
         "/files/upload",
         upload_body("Verordnung.pdf", "neu"),
         200,
         success_body("12011"),
         "11",
         [&] {
             EXPECT_FALSE(fs::is_symlink(documents() / "stammdat/12/11/Verordnung.pdf"));
             EXPECT_EQ(read_file(documents() / "stammdat/12/11/Verordnung.pdf"), "neu");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lay_out();
        for (const auto& l : c.links) link(l.below, l.target.empty() ? config() : outside() / l.target);
        if (!c.regular.empty()) write_file(documents() / c.regular, "echt");
        const auto outside_before = snapshot(outside());
        const std::string config_before = read_file(config());

        auto reply = call(c.route, c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.reply);
        EXPECT_EQ(row_count(), c.rows);
        c.check();
        EXPECT_EQ(snapshot(outside()), outside_before);
        EXPECT_EQ(read_file(config()), config_before);
        // Every link stays as it was, but for the one an upload replaced with its file.
        const bool replaced = c.route == "/files/upload" && c.status == 200;
        for (const auto& l : c.links) EXPECT_EQ(fs::is_symlink(documents() / l.below), !replaced) << l.below;
        execute("DELETE FROM StammdatenDateien WHERE StammDatenDateiNr > 12010");
    }
}

// The storage directory itself may be a link (a store on another disk): links are refused only
// below it.
TEST_F(StoreLinks, TheStorageDirectoryMayBeALink) {
    fs::create_directories(service.dir() / "disk/stammdat/12/1");
    write_file(service.dir() / "disk/stammdat/12/1/Verordnung.pdf", "Inhalt 12001");
    fs::create_symlink(service.dir() / "disk", documents());
    EXPECT_EQ(call("/files/download", "12001").body, success_body("\"" + to_base64("Inhalt 12001") + "\""));
    EXPECT_EQ(call("/files/upload", upload_body("a.pdf", "neu")).body, success_body("12011"));
    EXPECT_EQ(read_file(service.dir() / "disk/stammdat/12/11/a.pdf"), "neu");
    EXPECT_EQ(call("/files/copy", copy_body(12001, false)).body, success_body("12012"));
    EXPECT_EQ(read_file(service.dir() / "disk/stammdat/12/12/Verordnung.pdf"), "Inhalt 12001");
}

}  // namespace
}  // namespace tessaro::test
