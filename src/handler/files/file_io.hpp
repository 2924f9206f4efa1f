// The file work of the document routes: whole files in and out, never half-written under their
// final name. A new content is written to a temporary file in the target directory and then
// renamed (replacing) or linked (only where no file of that name exists) into place.
//
// Files are named either by a path (the directory routes: the file system as the path leads), or
// by a Place: a name in a Directory held open, reached one component at a time without following
// a symbolic link, where a link in the final name is never followed either (the document store).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "platform/platform.hpp"

namespace tessaro::handler::files {

// The text of a file-system error: the system's message and its number, e.g.
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& error);

// A directory held open by its descriptor: what is done in it stays in it, whatever its path leads
// to later.
class Directory {
public:
    // The directory at `path` (symbolic links in the path are followed); with `create`, it and its
    // missing parents are created first.
    [[nodiscard]] static Result<Directory> open(const std::filesystem::path& path, bool create);

    // The subdirectory `name` (one component), never reached through a symbolic link (refused with
    // the text of ELOOP); with `create`, it is created first when missing.
    [[nodiscard]] Result<Directory> open_child(const std::string& name, bool create) const;

    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    ~Directory();

    int descriptor() const { return fd_; }
    // The path it was reached by, for messages.
    const std::filesystem::path& path() const { return path_; }

private:
    Directory(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::filesystem::path path_;
};

// A file by its name in a directory held open; a symbolic link of that name is never followed.
struct Place {
    Directory directory;
    std::string name;

    std::filesystem::path path() const { return directory.path() / platform::path_of(name); }
};

// True when `place` is a regular file itself (not a link to one).
[[nodiscard]] bool is_regular_file(const Place& place);

// The whole content of a regular file. Anything else (a directory, a FIFO, a device; at a Place a
// symbolic link) is refused without waiting for it. The content's buffer has room for its base64
// text (base64_encode_in_place).
[[nodiscard]] Result<std::string> read_regular_file(const std::filesystem::path& path);
[[nodiscard]] Result<std::string> read_regular_file(const Place& place);

// Writes `bytes` as the file at `path` or `place`, replacing a file (or a link) of that name.
[[nodiscard]] Result<void> write_file_replacing(const std::filesystem::path& path, std::string_view bytes);
[[nodiscard]] Result<void> write_file_replacing(const Place& place, std::string_view bytes);

// A content made piece by piece: `fill` hands each piece to its sink, in order, and answers the
// first failure (its own, or the sink's).
using Sink = std::function<Result<void>(std::string_view bytes)>;
using Fill = std::function<Result<void>(const Sink& sink)>;

// The same with the content `fill` makes (it is never whole in memory).
[[nodiscard]] Result<void> write_file_replacing(const std::filesystem::path& path, const Fill& fill);
[[nodiscard]] Result<void> write_file_replacing(const Place& place, const Fill& fill);

// Copies the regular file `from` to `to`, replacing a file (or a link) of that name.
[[nodiscard]] Result<void> copy_file_replacing(const Place& from, const Place& to);

// Renames `from` to `to`, replacing a file (or a link) of that name.
[[nodiscard]] Result<void> rename_file(const Place& from, const Place& to);

// Writes `bytes` in `directory` under the first of name(0), name(1), ... at which nothing exists;
// answers the name taken. No existing file is ever replaced, also when another writer takes a
// name at the same moment.
[[nodiscard]] Result<std::string> write_file_new(const std::filesystem::path& directory,
                                                 const std::function<std::string(std::uint64_t)>& name,
                                                 std::string_view bytes);
[[nodiscard]] Result<std::string> write_file_new(const std::filesystem::path& directory,
                                                 const std::function<std::string(std::uint64_t)>& name,
                                                 const Fill& fill);

// Deletes a file; a missing file or a directory is an error.
[[nodiscard]] Result<void> delete_file(const std::filesystem::path& path);

// Creates a directory and its missing parents; an existing directory is fine.
[[nodiscard]] Result<void> make_directories(const std::filesystem::path& path);

}  // namespace tessaro::handler::files
