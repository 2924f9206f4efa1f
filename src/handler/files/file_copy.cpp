#include "handler/files/file_copy.hpp"

#include <string>
#include <vector>

#include "handler/files/document_store.hpp"
#include "handler/files/file_io.hpp"
#include "log.hpp"
#include "platform/platform.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

namespace {

struct SourceRow {
    std::uint32_t number;
    std::optional<std::string> kennung;
    std::optional<std::uint32_t> int_nr;
    std::optional<std::uint32_t> employee_nr;
    std::optional<std::string> file_name;
    std::optional<std::string> date;
    std::optional<std::string> description;
    std::optional<std::string> save_name;
};
TESSARO_RECORD(SourceRow, (number, kennung, int_nr, employee_nr, file_name, date, description, save_name))

// One condition per present filter member, joined by OR; numbers in the text, texts as parameters.
sql::Statement source_query(const FileCopyFilter& filter) {
    sql::Where where(" = ", " OR ");
    const auto number = [&](std::string_view column, const std::optional<std::uint32_t>& value) {
        if (value) where.number("[StammdatenDateien].[" + std::string(column) + "]", *value);
    };
    const auto text = [&](std::string_view column, const std::optional<std::string>& value) {
        if (value) where.bound("[StammdatenDateien].[" + std::string(column) + "]", *value);
    };
    number("StammDatenDateiNr", filter.file_nr);
    text("Kennung", filter.identifier);
    number("IntNr", filter.int_nr);
    number("MitarbeiterNr", filter.employee_number);
    text("Dateiname", filter.filename);
    text("Datum", filter.date);
    text("Beschreibung", filter.description);
    text("SaveDateiname", filter.save_filename);

    // Without a condition the statement is incomplete and the database refuses it.
    return where.statement(
        "Select\n   [StammdatenDateien].[StammDatenDateiNr],\n   [StammdatenDateien].[Kennung],\n   "
        "[StammdatenDateien].[IntNr],\n   [StammdatenDateien].[MitarbeiterNr],\n   "
        "[StammdatenDateien].[Dateiname],\n   [StammdatenDateien].[Datum],\n   "
        "[StammdatenDateien].[Beschreibung],\n   [StammdatenDateien].[SaveDateiname]\nFrom\n   "
        "[StammdatenDateien]\nWhere ",
        "\nOrder By [StammdatenDateien].[StammDatenDateiNr]");
}

json::Raw nothing_to_copy() { return json::Raw{"false"}; }

}  // namespace

Result<json::Raw> file_copy(const FileCopyRequest& request) {
    const FileCopyFile& wanted = request.new_file;
    if (wanted.filename && !files::is_plain_name(*wanted.filename)) return files::refused_name();

    ASSIGN_OR_RETURN(auto rows, sql::run(source_query(request.filter)));
    if (rows.empty()) return nothing_to_copy();
    ASSIGN_OR_RETURN(const auto source, sql::row_to<SourceRow>(rows.front()));
    ASSIGN_OR_RETURN(auto source_place, files::find_stored_file(source.number, source.file_name, source.save_name));
    if (!source_place) return nothing_to_copy();

    ASSIGN_OR_RETURN(const auto target,
                     files::create_stored_file({wanted.identifier ? wanted.identifier : source.kennung,
                                                wanted.int_nr ? wanted.int_nr : source.int_nr,
                                                wanted.employee_number ? wanted.employee_number : source.employee_nr,
                                                wanted.filename.value_or(source.file_name.value_or("")),
                                                wanted.description ? wanted.description : source.description}));
    // The answer: the new number as a JSON number.
    const std::string new_number = std::to_string(target.number);

    if (request.copy) {
        if (auto copied = files::copy_file_replacing(*source_place, target.place); !copied) {
            files::undo_document_row(target.number);
            return std::unexpected(std::move(copied.error()));
        }
        return json::Raw{new_number};
    }

    // Move: the file goes to its new place first; the source row goes once it is there.
    if (auto moved = files::rename_file(*source_place, target.place); !moved) {
        files::undo_document_row(target.number);
        return std::unexpected(std::move(moved.error()));
    }
    if (auto deleted = files::delete_document_row(source.number); !deleted) {
        // The source stays as it was: its file goes back, the new row goes again.
        if (auto back = files::rename_file(target.place, *source_place); !back)
            log::get("tessaro")->error("document {} stays at {}: {}", source.number,
                                       platform::text_of(target.place.path()), back.error().text);
        else
            files::undo_document_row(target.number);
        return std::unexpected(std::move(deleted.error()));
    }
    return json::Raw{new_number};
}

}  // namespace tessaro::handler
