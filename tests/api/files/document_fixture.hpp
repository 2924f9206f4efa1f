// Shared pieces of the document route tests: a fresh sandbox database whose storage directory
// "documents" lies in the service's working directory, and base64 written here independently of
// the service's own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "../sandbox_routes.hpp"

namespace tessaro::test {

inline std::string to_base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(value >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[value & 63] : '=';
    }
    return text;
}

// Every regular file below `directory`, as paths relative to it.
inline std::set<std::string> files_below(const std::filesystem::path& directory) {
    std::set<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files.insert(std::filesystem::relative(it->path(), directory).string());
    return files;
}

class DocumentStore : public FreshSandbox {
protected:
    std::filesystem::path documents() const { return service.dir() / "documents"; }

    // An upload request for customer 10001 by employee 1.
    static std::string upload_body(std::string_view filename, std::string_view content,
                                   std::string_view identifier = "KUN", unsigned int_nr = 10001) {
        return R"({"identifier":")" + std::string(identifier) + R"(","int_nr":)" + std::to_string(int_nr) +
               R"(,"employee_number":1,"filename":")" + std::string(filename) +
               R"(","description":"Testdokument","base64":")" + to_base64(content) + R"("})";
    }
    // The switch ProgrammSchalter 8: 1 short names, 0 directory names.
    void set_naming(int value) const {
        execute("UPDATE ProgrammSchalter SET Wert = " + std::to_string(value) + " WHERE LfdNr = 8");
    }
    // The next upload gets `number` (2 or more): the table holds only a row of number - 1, or
    // nothing for 2.
    void next_number(unsigned number) const {
        execute("DELETE FROM StammdatenDateien");
        if (number > 2)
            execute("INSERT INTO StammdatenDateien (StammDatenDateiNr, Kennung, Dateiname) VALUES (" +
                    std::to_string(number - 1) + ", 'TST', 'platzhalter')");
    }
    std::string row_count() const { return scalar("SELECT COUNT(*) FROM StammdatenDateien"); }
};

}  // namespace tessaro::test
