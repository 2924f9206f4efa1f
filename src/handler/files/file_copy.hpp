#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/json.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// Selects the source document: a row matches when any present member equals its column.
struct FileCopyFilter {
    std::optional<std::uint32_t> file_nr;
    std::optional<std::string> identifier;
    std::optional<std::uint32_t> int_nr;
    std::optional<std::uint32_t> employee_number;
    std::optional<std::string> filename;
    std::optional<std::string> date;
    std::optional<std::string> description;
    std::optional<std::string> save_filename;
};
TESSARO_RECORD(FileCopyFilter,
               (file_nr, identifier, int_nr, employee_number, filename, date, description, save_filename))

// The new document's values; an absent member is taken from the source.
struct FileCopyFile {
    std::optional<std::string> identifier;
    std::optional<std::uint32_t> int_nr;
    std::optional<std::uint32_t> employee_number;
    std::optional<std::string> filename;
    std::optional<std::string> description;
};
TESSARO_RECORD(FileCopyFile, (identifier, int_nr, employee_number, filename, description))

struct FileCopyRequest {
    FileCopyFilter filter;
    bool copy;  // true: copy; false: move
    FileCopyFile new_file;
};
TESSARO_RECORD(FileCopyRequest, (filter, copy, new_file))

// POST /files/copy: files a stored document again under a new number (copy) or moves it there
// (move: the source row and file go once the file is in its new place). The source is the
// matching row with the lowest number. Answers the new number, or false when no row matches or
// its file is not in the store. A failure leaves the source as it was and no new row or file.
[[nodiscard]] Result<json::Raw> file_copy(const FileCopyRequest& request);

}  // namespace tessaro::handler
