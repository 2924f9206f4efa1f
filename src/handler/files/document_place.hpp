// Where the document store keeps a file: the directory scheme and the names, and the checks on
// names and numbers that come from clients or from the database. Pure text and path logic.
//
//   stored_file_path("docs", 12005, "Befund.pdf", Naming::directory_names)  // docs/stammdat/12/5/Befund.pdf
//   stored_file_path("docs", 12345, "Befund.pdf", Naming::short_names)      // docs/stammdat/12/12345.pdf
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::handler::files {

// The naming switch (ProgrammSchalter 8): 1 gives short names, any other value directory names.
enum class Naming { directory_names, short_names };

// A plain file name: not empty, not "." or "..", and no '/', '\', ':' or NUL.
bool is_plain_name(std::string_view name);

// The text after the last point of a name; a name without a point is its own extension.
std::string_view name_extension(std::string_view name);

// The save name of a stored file: the number, a point and the extension of its name.
std::string save_name(std::uint32_t number, std::string_view file_name);

// The short name: the last eight digits of the number, a point and the extension of the name.
std::string short_name(std::uint32_t number, std::string_view file_name);

// The group directory of a number: storage/stammdat/<number without its last three digits>; for
// numbers of three digits or fewer storage/stammdat itself.
std::filesystem::path group_directory(const std::filesystem::path& storage, std::uint32_t number);

// The subdirectory of the directory-names scheme: the group directory, then the last three digits
// read as a number (12005 gives .../12/5, 12000 gives .../12/0, 2 gives .../stammdat/2).
std::filesystem::path name_directory(const std::filesystem::path& storage, std::uint32_t number);

// Where a new file of this number and name is stored under the given scheme.
std::filesystem::path stored_file_path(const std::filesystem::path& storage, std::uint32_t number,
                                       std::string_view file_name, Naming naming);

// The places where a stored file may lie, in the order they are tried: the name directory with
// the first and the second name, the group directory with the first and the second name, then
// the group directory with the short name (which differs from the save name for numbers of more
// than eight digits). Names that are absent or not plain give no place; no place is given twice.
std::vector<std::filesystem::path> stored_file_candidates(const std::filesystem::path& storage, std::uint32_t number,
                                                          const std::optional<std::string>& first_name,
                                                          const std::optional<std::string>& second_name);

// A document number given as text: decimal digits only (at least one), 0 to 4294967295.
std::optional<std::uint32_t> parse_document_number(std::string_view text);

// The i-th free-name candidate for a taken name: stem, '_', i, then the extension with its point
// (report.pdf gives report_0.pdf, README gives README_0, archive.tar.gz gives archive.tar_0.gz).
std::string numbered_name(std::string_view name, std::uint64_t i);

}  // namespace tessaro::handler::files
