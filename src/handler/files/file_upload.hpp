#pragma once
#include <cstdint>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct FileUploadRequest {
    std::string identifier;  // owner kind, stored as Kennung
    std::uint32_t int_nr;
    std::uint32_t employee_number;
    std::string filename;
    std::string description;
    json::Text base64;  // refers to the request's text
};
TESSARO_RECORD_DOC(FileUploadRequest, "A document to file in the document store; all members required.",
                   (identifier,
                    "Owner kind (`KUN` customer, `VOR` process, `AUF` order, `RMV` aid): `StammdatenDateien.Kennung`."),
                   (int_nr, "Number of the owner: `StammdatenDateien.IntNr`."),
                   (employee_number, "Employee who files it: `StammdatenDateien.MitarbeiterNr`."),
                   (filename,
                    "Plain file name (no `/`, `\\`, `:`; not empty, `.` or `..`): `StammdatenDateien.Dateiname`; its "
                    "extension goes into `SaveDateiname`."),
                   (description, "Description: `StammdatenDateien.Beschreibung`."),
                   (base64, "The content, base64 (RFC 4648, standard alphabet, with padding, no line breaks)."))

// POST /files/upload: files a new document in the store and answers its number. The content is
// decoded before anything is written (500 with the decoder's text); a name that is not plain is
// refused (400); when the file cannot be written its new row is deleted again (500). The content is
// decoded into the file piece by piece: it is never whole in memory beside its base64 text.
[[nodiscard]] Result<std::uint32_t> file_upload(const FileUploadRequest& request);

}  // namespace tessaro::handler
