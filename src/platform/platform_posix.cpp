/*
 * Implements the platform functions with POSIX and Linux calls. Paths are passed on as their
 * bytes, and failures come back as errno values, taken before a later call can overwrite them. A
 * file is either replaced through a temporary neighbour and a rename, or written in place; both
 * flush the file's data, while the directory entry is flushed separately by sync_directory. The
 * functions that answer Windows peculiarities are reduced to a constant or to nothing.
 */
#include <fcntl.h>
#include <openssl/x509.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/platform.hpp"

namespace tessaro::platform {

std::filesystem::path path_of(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string text_of(const std::filesystem::path& path) { return path.string(); }

// With argc 0 both ends of the range are argv itself, so the result is empty rather than starting
// past the end.
std::vector<std::string> arguments(int argc, char** argv) { return {argv + std::min(argc, 1), argv + argc}; }

bool usable_file_name(std::string_view) { return true; }

std::string entry_text(std::string_view, const std::filesystem::path& entry) { return entry.string(); }

const char* socket_error_text(int) { return nullptr; }

std::string errno_text(int error_number) { return std::generic_category().message(error_number); }

int replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::FILE* open_file(const std::filesystem::path& file, const char* mode) { return std::fopen(file.c_str(), mode); }

std::optional<WriteFailure> write_replacing(const std::filesystem::path& file, std::string_view bytes,
                                            bool owner_only) {
    // The temporary file is in the target's own directory because rename cannot cross file
    // systems. For "data/config.json" the pattern is "data/.config.json.XXXXXX"; mkstemp
    // overwrites the six X in `name`, which the later unlink and rename rely on.
    std::string name = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(name.data());  // O_CREAT | O_EXCL, mode 0600
    if (fd < 0) return WriteFailure{"create", errno};
    // Saves errno first, since close and unlink may change it, then removes the temporary file so
    // that a failed write leaves the target as it was.
    auto abandon = [&](const char* step) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(name.c_str());
        return WriteFailure{step, error};
    };
    // mkstemp created the file with 0600, so only a file meant for others needs widening; fchmod
    // is not subject to the umask.
    if (!owner_only && ::fchmod(fd, 0644) != 0) return abandon("create");
    // write may take only part of the bytes, so each round continues where the last one stopped; a
    // call interrupted by a signal is repeated.
    for (std::size_t written = 0; written < bytes.size();) {
        auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return abandon("write");
        written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    if (::fsync(fd) != 0) return abandon("flush");
    const int closed = ::close(fd);
    // Marks the descriptor as gone, so that abandon does not close a number another thread may
    // have been given since.
    fd = -1;
    if (closed != 0) return abandon("close");
    if (::rename(name.c_str(), file.c_str()) != 0) return abandon("rename");
    return std::nullopt;
}

int write_durably(const std::filesystem::path& file, std::string_view bytes, bool owner_only) {
    // O_TRUNC drops the old content at once: unlike with write_replacing, readers can see a
    // partial file, and a failure leaves it that way.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only ? 0600 : 0644);
    if (fd < 0) return errno;
    if (owner_only) ::fchmod(fd, 0600);  // also when the file was there before with another mode
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) return errno;
    return 0;
}

int hard_link(const std::filesystem::path& existing, const std::filesystem::path& link) {
    return ::link(existing.c_str(), link.c_str()) == 0 ? 0 : errno;
}

// Best effort: nothing is reported when the directory cannot be opened or flushed.
void sync_directory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

int make_owner_only(const std::filesystem::path& file) { return ::chmod(file.c_str(), 0600) == 0 ? 0 : errno; }

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors in the affinity mask, so a process pinned to 2 of 16 gets 2. When the
    // mask cannot be read, hardware_concurrency answers instead; it may return 0, hence the
    // minimum of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void binary_stdout() {}

void on_console_stop(const std::function<void(std::string_view)>&) {}
void stopped() {}

bool trust_system_roots(X509_STORE* store) { return X509_STORE_set_default_paths(store) == 1; }

}  // namespace tessaro::platform
