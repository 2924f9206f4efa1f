// What differs between the operating systems the service runs on (Linux, Windows), in one place:
// file names, replacing renames, owner-only files, error texts, the processor count, standard
// output, the stop request from outside and the trusted TLS roots. Everything else is written once
// for both.
#pragma once
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct x509_store_st;

namespace tessaro::platform {

// A file name from its UTF-8 text (what clients send and config.json holds), and back. On Linux the
// bytes themselves; on Windows the UTF-16 name the text stands for (never the ANSI code page).
std::filesystem::path path_of(std::string_view utf8);
std::string text_of(const std::filesystem::path& path);

// The text of a directory entry found below `directory` (as given): on Linux the path as the
// iteration gives it; on Windows the directory's text, its separator ("\\" where it uses only
// those, else "/") and the entry's name, so that an entry is named as on Linux.
std::string entry_text(std::string_view directory, const std::filesystem::path& entry);

// The command line's arguments after the program's name, as UTF-8 text (on Windows from the
// UTF-16 command line: argv holds them in the ANSI code page).
std::vector<std::string> arguments(int argc, char** argv);

// Whether the file system can hold a file of this name (one component, already free of "/", "\\",
// ":" and NUL) as the name itself: always on Linux; on Windows not a name ending in a point or a
// space (Windows drops them), a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in
// any case, also with an extension: "con.txt"), nor one with a character Windows refuses in names
// (< > " | ? * and the control characters).
bool usable_file_name(std::string_view name);

// Windows: the text Linux gives for a Winsock error that has a POSIX name (WSAEADDRINUSE: "Address
// already in use"), or null.
const char* socket_error_text(int wsa_error);

// Windows: the errno value a Win32 error code stands for, as the C library maps them (EINVAL for
// those without one).
int errno_of_system_error(unsigned long error);

// The text of an errno value ("No such file or directory"): the same texts on both systems.
std::string errno_text(int error_number);

// Renames `from` to `to`, replacing a file of that name; 0, or the errno value of the failure.
int replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Opens a file as std::fopen does, by its path (on Windows by its UTF-16 name).
std::FILE* open_file(const std::filesystem::path& file, const char* mode);

// Writes `bytes` as `file`: into a new temporary file beside it, flushed to the disk, then renamed
// over it (so that readers see the old content or the new, never part of it). `owner_only`: the
// file is readable and writable by its owner alone, from its creation on. The step that failed
// ("create", "write", "flush", "close", "rename") and its errno value on failure.
struct WriteFailure {
    const char* step;
    int error;
};
std::optional<WriteFailure> write_replacing(const std::filesystem::path& file, std::string_view bytes, bool owner_only);

// Writes `bytes` as `file` in place (created, or truncated when it is there) and flushes it to the
// disk; `owner_only` as above, also for a file that was there before. 0, or the errno value.
int write_durably(const std::filesystem::path& file, std::string_view bytes, bool owner_only);

// A second name `link` for the file `existing`; 0, or the errno value (EEXIST when `link` is taken).
int hard_link(const std::filesystem::path& existing, const std::filesystem::path& link);

// Flushes a directory's entries to the disk (renames in it stay after a crash); on Windows the file
// system does so itself.
void sync_directory(const std::filesystem::path& directory);

// Makes `file` readable and writable by its owner alone (mode 0600; on Windows an ACL granting
// the owner full access and nobody else anything); 0, or the errno value of the failure.
int make_owner_only(const std::filesystem::path& file);

// The logical processors this process may run on (its affinity; on Windows across processor
// groups), at least one.
unsigned usable_processors();

// Standard output writes bytes as they are: no line-end translation (Windows' C library would
// write "\r\n" for every "\n").
void binary_stdout();

// Calls `stop` (from a thread of its own) when the process is asked from outside to end: on
// Linux SIGINT and SIGTERM are the service loop's own (asio::signal_set), and this does nothing; on
// Windows the console's Ctrl+C, Ctrl+Break, close, logoff and shutdown events. `stop` names the
// event. For the close, logoff and shutdown events the system ends the process when the handler
// returns: it waits for `stopped()` (the end of the service loop), within the system's own time.
void on_console_stop(const std::function<void(std::string_view event)>& stop);
void stopped();

// Adds the system's trusted root certificates to an OpenSSL certificate store: on Linux
// OpenSSL's default paths (Debian's ca-certificates), on Windows the certificates of the system's
// "ROOT" store. False when none could be added.
bool trust_system_roots(x509_store_st* store);

}  // namespace tessaro::platform
