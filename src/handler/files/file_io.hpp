// The file work of the document routes: whole files in and out, never half-written under their
// final name. A new content is written to a temporary file in the target directory and then
// renamed (replacing) or linked (only where no file of that name exists) into place.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "error.hpp"

namespace tessaro::handler::files {

// The text of a file-system error: the system's message and its number, e.g.
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& error);

// The whole content of a regular file. Anything else (a directory, a FIFO, a device) is refused
// without waiting for it. The content's buffer has room for its base64 text (base64_encode_in_place).
[[nodiscard]] Result<std::string> read_regular_file(const std::filesystem::path& path);

// Writes `bytes` as the file at `path`, replacing a file of that name.
[[nodiscard]] Result<void> write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

// Copies the regular file `from` to `to`, replacing a file of that name.
[[nodiscard]] Result<void> copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes `bytes` in `directory` under the first of name(0), name(1), ... at which nothing exists;
// answers the name taken. No existing file is ever replaced, also when another writer takes a
// name at the same moment.
[[nodiscard]] Result<std::string> write_file_new(const std::filesystem::path& directory,
                                                 const std::function<std::string(std::uint64_t)>& name,
                                                 std::string_view bytes);

// Deletes a file; a missing file or a directory is an error.
[[nodiscard]] Result<void> delete_file(const std::filesystem::path& path);

// Creates a directory and its missing parents; an existing directory is fine.
[[nodiscard]] Result<void> make_directories(const std::filesystem::path& path);

}  // namespace tessaro::handler::files
