#include "handler/files/document_store.hpp"

#include <charconv>
#include <ctime>
#include <system_error>

#include "handler/files/file_io.hpp"
#include "log.hpp"
#include "platform/platform.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"
#include "sql/table_lock.hpp"

namespace tessaro::handler::files {

namespace fs = std::filesystem;

namespace {

// The naming switch as ProgrammSchalter 8 holds it. A Wert that is not an integer has no
// meaning and counts as not set.
Result<Naming> read_naming_switch() {
    ASSIGN_OR_RETURN(auto rows, sql::run({"Select\n      ProgrammSchalter.*\n    From\n      ProgrammSchalter\n    "
                                          "Where\n      ProgrammSchalter.LfdNr = 8"}));
    if (rows.empty()) return internal("Programmschalter nicht gefunden");
    const sql::Row& row = rows.front();
    if (row.size() < 2 || !row[1]) return internal("Programmschalter nicht gesetzt");
    const std::string& text = *row[1];
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return internal("Programmschalter nicht gesetzt");
    return value == 1 ? Naming::short_names : Naming::directory_names;
}

// The local time of the server as "%Y-%m-%d %H:%M:%S".
std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

const char* const highest_number = "SELECT MAX(StammDatenDateiNr) FROM StammdatenDateien";

// Allocates the number and inserts the row, inside the locked sequence. The number predicted is
// the highest plus one (an empty table counts as 1, so the first is 2); the database assigns the
// number itself, so the highest number is read again after the insert: where it differs, that is
// the row's number and its save name follows it.
Result<std::uint32_t> insert_document_row(sql::Session& session, const NewDocument& document) {
    ASSIGN_OR_RETURN(auto before, session.execute({highest_number}));
    ASSIGN_OR_RETURN(auto highest, sql::single_number(before));
    const std::uint32_t in_use = highest.value_or(1);
    if (in_use == UINT32_MAX) return internal("Keine Dateinummer mehr frei");
    const std::uint32_t predicted = in_use + 1;

    RETURN_IF_ERROR(session.execute(
        {"INSERT INTO StammdatenDateien (Kennung, IntNr, MitarbeiterNr, Dateiname, Datum, Beschreibung, "
         "SaveDateiname) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {sql::optional_param(document.kennung), sql::optional_param(document.int_nr),
          sql::optional_param(document.employee_nr), document.file_name, local_time_text(),
          sql::optional_param(document.description), save_name(predicted, document.file_name)}}));

    ASSIGN_OR_RETURN(auto after, session.execute({highest_number}));
    ASSIGN_OR_RETURN(auto assigned, sql::single_number(after));
    if (!assigned) return internal("Die neue Datei wurde nicht eingetragen");
    if (*assigned != predicted) {
        sql::Columns set;
        set.bound("SaveDateiname", save_name(*assigned, document.file_name));
        RETURN_IF_ERROR(session.execute(
            std::move(set).update("StammdatenDateien", sql::Where().number("StammDatenDateiNr", *assigned))));
    }
    return *assigned;
}

// The directory `below` (relative to the storage directory), reached from the storage directory
// one component at a time without following a symbolic link; with `create`, missing ones are
// created on the way.
Result<Directory> store_directory(const std::string& storage, const fs::path& below, bool create) {
    ASSIGN_OR_RETURN(Directory directory, Directory::open(platform::path_of(storage), create));
    for (const auto& component : below) {
        ASSIGN_OR_RETURN(Directory child, directory.open_child(platform::text_of(component), create));
        directory = std::move(child);
    }
    return directory;
}

}  // namespace

std::unexpected<Error> refused_name() { return bad_request("Ungültiger Dateiname"); }

Result<std::optional<std::string>> get_save_directory() {
    ASSIGN_OR_RETURN(auto rows, sql::run({"Select\n   WERTKONSTANTEN.[Wert1]\nFrom\n   WERTKONSTANTEN\nWhere\n   "
                                          "WERTKONSTANTEN.[LfdNr] = 11"}));
    if (rows.empty() || rows.front().empty()) return std::nullopt;
    return rows.front().front();
}

Result<StoredDocument> create_stored_file(const NewDocument& document) {
    if (!is_plain_name(document.file_name)) return refused_name();
    ASSIGN_OR_RETURN(const Naming naming, read_naming_switch());
    ASSIGN_OR_RETURN(auto storage, get_save_directory());
    if (!storage) return internal("Kein Ablageverzeichnis definiert");

    ASSIGN_OR_RETURN(const std::uint32_t number,
                     sql::with_table_locks({sql::LockedTable::stammdaten_dateien}, [&](sql::Session& locked) {
                         return insert_document_row(locked, document);
                     }));

    // The row is committed; its directories follow, or the row goes again.
    const fs::path below = stored_file_path({}, number, document.file_name, naming);
    auto directory = store_directory(*storage, below.parent_path(), true);
    if (!directory) {
        undo_document_row(number);
        return std::unexpected(std::move(directory.error()));
    }
    return StoredDocument{number, Place{std::move(*directory), platform::text_of(below.filename())}};
}

Result<std::optional<Place>> find_stored_file(std::uint32_t number, const std::optional<std::string>& first_name,
                                              const std::optional<std::string>& second_name) {
    ASSIGN_OR_RETURN(auto storage, get_save_directory());
    if (!storage) return std::nullopt;
    for (const auto& below : stored_file_candidates({}, number, first_name, second_name)) {
        auto directory = store_directory(*storage, below.parent_path(), false);
        if (!directory) continue;  // missing, or only reached through a link
        Place place{std::move(*directory), platform::text_of(below.filename())};
        if (is_regular_file(place)) return place;
    }
    return std::nullopt;
}

Result<void> delete_document_row(std::uint32_t number) {
    RETURN_IF_ERROR(sql::run(sql::Where()
                                 .number("[StammdatenDateien].[StammDatenDateiNr]", number)
                                 .statement("Delete From [StammdatenDateien] Where ")));
    return {};
}

void undo_document_row(std::uint32_t number) {
    if (auto deleted = delete_document_row(number); !deleted)
        log::get("tessaro")->error("document {} stays without its file: {}", number, deleted.error().text);
}

}  // namespace tessaro::handler::files
