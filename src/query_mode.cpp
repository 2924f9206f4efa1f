/*
 * Runs the SQL text of an input file statement by statement and saves an output file for each
 * statement it reaches. The input is read whole, verified as UTF-8 and split before the first
 * statement runs. Each result or error is written before the next statement starts, so a stop
 * midway leaves the earlier files in place.
 */
#include "query_mode.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "log.hpp"
#include "platform/platform.hpp"
#include "sql/query_text.hpp"
#include "sql/sql.hpp"
#include "utf8.hpp"

namespace tessaro {
namespace {

constexpr const char* output_failed = "Ausgabepfad ist nicht korrekt, Ergebnis konnte nicht gespeichert werden";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, or the reason it cannot be read.
Result<std::string> read_text(const std::string& path) {
    // The unique_ptr closes the file on every return path below and skips the deleter when the
    // open gave null.
    std::unique_ptr<std::FILE, FileCloser> file(platform::open_file(platform::path_of(path), "rb"));
    if (!file) return fail(std::strerror(errno));
    std::string text;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, count);
    // fread returns 0 both at the end of the file and on an error; ferror tells a complete text
    // from a truncated one.
    if (std::ferror(file.get())) return fail(std::strerror(errno));
    if (auto invalid = utf8_error(text)) return fail(*invalid);
    return text;
}

// Creates or replaces `path` with `content`; false when that did not fully succeed.
bool write_text(const std::string& path, const std::string& content) {
    std::FILE* file = platform::open_file(platform::path_of(path), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose comes first so that the file is closed even after a short write. It also flushes
    // buffered data, so a failed write may show up only here.
    return std::fclose(file) == 0 && written;
}

}  // namespace

int run_query_mode(const std::string& input, const std::string& output) {
    auto logger = log::get("tessaro");
    std::error_code ec;
    // With an error_code, exists answers false instead of throwing, so a path that cannot be
    // examined is handled like a missing one.
    if (!std::filesystem::exists(platform::path_of(input), ec)) {
        logger->error("Ungültiger Pfad {} für input", input);
        std::fprintf(stderr, "Ungültiger Pfad %s für input\n", input.c_str());
        return 0;
    }
    auto text = read_text(input);
    if (!text) {
        logger->error("Eingabedatei {} ist kein lesbarer UTF-8-Text: {}", input, text.error().text);
        std::fprintf(stderr, "Eingabedatei %s ist kein lesbarer UTF-8-Text: %s\n", input.c_str(),
                     text.error().text.c_str());
        return 1;
    }

    const auto statements = query::split_statements(*text);
    const std::string base = query::output_base(output);
    for (std::size_t i = 0; i < statements.size(); ++i) {
        auto rows = sql::run_on_own_connection(sql::Statement{std::string(statements[i])});
        const std::string file = query::result_file_name(base, i);
        const std::string content = rows ? query::result_file_content(*rows) : query::error_file_content(rows.error());
        if (!write_text(file, content)) {
            logger->error(output_failed);
            std::fprintf(stderr, "%s: %s\n", output_failed, file.c_str());
            return 0;
        }
        if (!rows) {
            // i counts from 0, the message from 1: with i = 2 of 5 statements it reads "Statement
            // 3 von 5".
            std::fprintf(stderr, "Statement %zu von %zu fehlgeschlagen, Fehler in %s\n", i + 1, statements.size(),
                         file.c_str());
            return 0;
        }
    }
    logger->info("Query erfolgreich ausgeführt und gespeichert");
    std::printf("Query erfolgreich ausgeführt und gespeichert: %zu Statement(s), Ergebnisse in %s_<n>.txt\n",
                statements.size(), base.c_str());
    return 0;
}

}  // namespace tessaro
