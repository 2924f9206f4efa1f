// The document store: files of customers, processes, orders and aids below the storage directory
// that the database names (WERTKONSTANTEN 11), each registered as a row of StammdatenDateien.
// Settings are read afresh on every use. Below the storage directory no symbolic link is followed
// or created: a link where a directory or a file of the store should be counts as missing, and
// nothing is written through it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "error.hpp"
#include "handler/files/document_place.hpp"
#include "handler/files/file_io.hpp"

namespace tessaro::handler::files {

// The storage directory (WERTKONSTANTEN 11, Wert1); nothing when the row is missing or NULL.
[[nodiscard]] Result<std::optional<std::string>> get_save_directory();

// The values of a new document row (absent ones are NULL, as a copy takes them from its source).
struct NewDocument {
    std::optional<std::string> kennung;  // owner kind: KUN, VOR, AUF, RMV, ...
    std::optional<std::uint32_t> int_nr;
    std::optional<std::uint32_t> employee_nr;
    std::string file_name;
    std::optional<std::string> description;
};

// A registered document: its number and the place its content belongs at.
struct StoredDocument {
    std::uint32_t number;
    Place place;
};

// Registers a new document (number allocated under the table lock, row committed) and creates
// its directories; the caller writes the content to `place`, and on failure deletes the row again
// with delete_document_row. A name that is not plain is refused (400) before anything is read;
// when the directories cannot be created (also where a symbolic link stands in for one) the new
// row is deleted again.
[[nodiscard]] Result<StoredDocument> create_stored_file(const NewDocument& document);

// The place of an existing stored file of this number, looked up under both naming schemes by its
// Dateiname (first) and SaveDateiname (second); nothing when no regular file is found (a symbolic
// link is none, nor is a file reached through a linked directory).
[[nodiscard]] Result<std::optional<Place>> find_stored_file(std::uint32_t number,
                                                            const std::optional<std::string>& first_name,
                                                            const std::optional<std::string>& second_name);

// Deletes the row of a document.
[[nodiscard]] Result<void> delete_document_row(std::uint32_t number);

// Deletes the row of a document that could not get its file; a failure is only logged, the
// caller answers with the failure that came first.
void undo_document_row(std::uint32_t number);

// "Ungültiger Dateiname": the answer to a file name that is not plain.
[[nodiscard]] std::unexpected<Error> refused_name();

}  // namespace tessaro::handler::files
