// The document store's file work by Place: a symbolic link of the name, or in place of a
// directory, is never followed, also by a caller that did not look first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config_dir.hpp"
#include "handler/files/file_io.hpp"

namespace tessaro::handler::files {
namespace {

namespace fs = std::filesystem;
using StorePlaces = ConfigDir;

TEST_F(StorePlaces, LinksAreNeverFollowed) {
    write(dir / "secret", "geheim");
    fs::create_directories(dir / "store");
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(dir / "secret", dir / "store/file");
    fs::create_symlink(dir / "elsewhere", dir / "store/sub");
    const std::string loop = "Too many levels of symbolic links (os error 40)";

    auto store = Directory::open(dir / "store", false);
    ASSERT_TRUE(store) << store.error().text;
    for (const bool create : {false, true}) {
        auto sub = store->open_child("sub", create);
        ASSERT_FALSE(sub);
        EXPECT_EQ(sub.error().text, loop);
    }
    auto elsewhere = Directory::open(dir / "elsewhere", false);
    ASSERT_TRUE(elsewhere);
    const Place file{std::move(*store), "file"};
    const Place copy{std::move(*elsewhere), "copy"};

    EXPECT_FALSE(is_regular_file(file));
    auto content = read_regular_file(file);
    ASSERT_FALSE(content);
    EXPECT_EQ(content.error().text, loop);
    auto copied = copy_file_replacing(file, copy);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().text, loop);
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));

    // Writing replaces the link itself.
    ASSERT_TRUE(write_file_replacing(file, "neu"));
    EXPECT_FALSE(fs::is_symlink(dir / "store/file"));
    EXPECT_EQ(read(dir / "store/file"), "neu");
    EXPECT_EQ(read(dir / "secret"), "geheim");
    EXPECT_TRUE(is_regular_file(file));
}

}  // namespace
}  // namespace tessaro::handler::files
