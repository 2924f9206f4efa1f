// cert.pem and key.pem are replaced together or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "handler/certificates/certificate_files.hpp"

namespace tessaro::handler {
namespace {
namespace fs = std::filesystem;

class CertificateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tessaro-certfiles-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const fs::path& file, const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
    std::vector<FileReplacement> pair() const {
        return {{dir / "cert.pem", "new cert"}, {dir / "key.pem", "new key", true}};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename().string());
        std::ranges::sort(found);
        return found;
    }
    fs::path dir;
};

TEST_F(CertificateFiles, BothFilesAreReplacedAndTheKeyIsOwnerOnly) {
    write(dir / "cert.pem", "old cert");
    write(dir / "key.pem", "old key");
    ::chmod((dir / "key.pem").c_str(), 0644);
    ASSERT_TRUE(replace_files(pair()));
    EXPECT_EQ(read(dir / "cert.pem"), "new cert");
    EXPECT_EQ(read(dir / "key.pem"), "new key");
    struct stat key_stat {};
    ASSERT_EQ(::stat((dir / "key.pem").c_str(), &key_stat), 0);
    EXPECT_EQ(key_stat.st_mode & 0777, 0600u);
    EXPECT_EQ(names(), (std::vector<std::string>{"cert.pem", "key.pem"})) << "nothing left beside them";
}

TEST_F(CertificateFiles, AFailureAtAnyStepLeavesTheOldPair) {
    // A directory where a file is to be written or renamed makes that step fail.
    const struct {
        const char* blocked;
        const char* message;
    } cases[] = {
        {"cert.pem.new", "Cannot write "}, {"key.pem.new", "Cannot write "}, {"cert.pem.old", "Cannot keep "},
        {"key.pem.old", "Cannot keep "},   {"key.pem", "Cannot replace "},  // after cert.pem was replaced: it gets its
                                                                            // old content back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(dir / "cert.pem", "old cert");
        if (std::string_view(c.blocked) != "key.pem") write(dir / "key.pem", "old key");
        fs::create_directories(dir / c.blocked / "inside");
        auto replaced = replace_files(pair());
        ASSERT_FALSE(replaced);
        EXPECT_TRUE(replaced.error().text.starts_with(c.message)) << replaced.error().text;
        EXPECT_EQ(read(dir / "cert.pem"), "old cert");
        if (std::string_view(c.blocked) != "key.pem") {
            EXPECT_EQ(read(dir / "key.pem"), "old key");
        }
        auto expected = std::vector<std::string>{"cert.pem", "key.pem"};
        if (std::ranges::find(expected, std::string(c.blocked)) == expected.end()) {
            expected.push_back(c.blocked);
            std::ranges::sort(expected);
        }
        EXPECT_EQ(names(), expected) << "no temporary file stays";
    }
}

TEST_F(CertificateFiles, FilesThatDidNotExistAreRemovedAgainOnFailure) {
    fs::create_directories(dir / "key.pem" / "inside");
    ASSERT_FALSE(replace_files(pair()));
    EXPECT_FALSE(fs::exists(dir / "cert.pem"));
}

}  // namespace
}  // namespace tessaro::handler
