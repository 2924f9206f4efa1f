#include "handler/files/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

namespace tessaro::handler::files {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor at the end of a scope unless it was closed on purpose.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release_close() {
        const int result = ::close(fd);
        fd = -1;
        return result;
    }
};

std::unexpected<Error> errno_failure() { return internal(os_error_text(errno)); }

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_failure();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// A name relative to a directory descriptor, or with AT_FDCWD a path of its own. `nofollow`
// (O_NOFOLLOW or 0) keeps a symbolic link of that name from being followed when it is opened.
struct At {
    int dir;
    fs::path name;
    int nofollow;
};

At at(const fs::path& path) { return {AT_FDCWD, path, 0}; }
At at(const Place& place) { return {place.directory.descriptor(), place.name, O_NOFOLLOW}; }

// A fresh temporary file beside `target` (in the same directory), created exclusively (mode 0666
// less the umask, as any new file), open for writing.
Result<std::pair<At, Descriptor>> create_temporary(const At& target) {
    static std::atomic<std::uint64_t> counter{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        At temporary{target.dir,
                     target.name.parent_path() /
                         (".tessaro-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp"),
                     target.nofollow};
        Descriptor file{::openat(temporary.dir, temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
        if (file.fd >= 0) return std::pair{std::move(temporary), std::move(file)};
        if (errno != EEXIST) return errno_failure();
    }
    return internal(os_error_text(EEXIST));
}

void remove_entry(const At& file) { ::unlinkat(file.dir, file.name.c_str(), 0); }

// Writes a temporary file beside `target` with `fill`, closes it and answers where it is.
template <class Fill>
Result<At> write_temporary(const At& target, Fill&& fill) {
    auto temporary = create_temporary(target);
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    auto& [place, file] = *temporary;
    Result<void> written = fill(file.fd);
    if (written && file.release_close() != 0) written = errno_failure();
    if (!written) {
        remove_entry(place);
        return std::unexpected(std::move(written.error()));
    }
    return std::move(place);
}

// Opens a regular file for reading; refuses anything else before it could block.
Result<Descriptor> open_regular(const At& file_at, struct stat& status) {
    Descriptor file{::openat(file_at.dir, file_at.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | file_at.nofollow)};
    if (file.fd < 0) return errno_failure();
    if (::fstat(file.fd, &status) != 0) return errno_failure();
    if (S_ISDIR(status.st_mode)) return internal(os_error_text(EISDIR));
    if (!S_ISREG(status.st_mode)) return internal("Not a regular file");
    return file;
}

Result<void> rename_at(const At& from, const At& to) {
    if (::renameat(from.dir, from.name.c_str(), to.dir, to.name.c_str()) != 0) return errno_failure();
    return {};
}

Result<void> replace_with(const At& temporary, const At& target) {
    auto renamed = rename_at(temporary, target);
    if (!renamed) remove_entry(temporary);
    return renamed;
}

Result<std::string> read_whole(const At& file_at) {
    struct stat status {};
    auto file = open_regular(file_at, status);
    if (!file) return std::unexpected(std::move(file.error()));
    std::string content;
    content.reserve((static_cast<std::size_t>(status.st_size) + 2) / 3 * 4);
    content.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) content.resize(content.size() + 65536);  // the file grew
        const ssize_t n = ::read(file->fd, content.data() + filled, content.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_failure();
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    content.resize(filled);
    return content;
}

Result<void> write_replacing(const At& target, const Fill& fill) {
    auto temporary = write_temporary(
        target, [&](int fd) { return fill([fd](std::string_view bytes) { return write_all(fd, bytes); }); });
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    return replace_with(*temporary, target);
}

Fill whole(std::string_view bytes) {
    return [bytes](const Sink& sink) { return sink(bytes); };
}

}  // namespace

std::string os_error_text(int error_number) {
    return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

std::string os_error_text(const std::error_code& error) {
    return error.category() == std::system_category() || error.category() == std::generic_category()
               ? os_error_text(error.value())
               : error.message();
}

Directory::Directory(Directory&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Directory& Directory::operator=(Directory&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Directory::~Directory() {
    if (fd_ >= 0) ::close(fd_);
}

Result<Directory> Directory::open(const fs::path& path, bool create) {
    if (create) RETURN_IF_ERROR(make_directories(path));
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno_failure();
    return Directory(fd, path);
}

Result<Directory> Directory::open_child(const std::string& name, bool create) const {
    if (create && ::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) return errno_failure();
    // A link is named as such (ELOOP); the open below refuses one too, should it appear in between,
    // but as "not a directory".
    struct stat status {};
    if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        return internal(os_error_text(ELOOP));
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno_failure();
    return Directory(fd, path_ / name);
}

bool is_regular_file(const Place& place) {
    struct stat status {};
    return ::fstatat(place.directory.descriptor(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

Result<std::string> read_regular_file(const fs::path& path) { return read_whole(at(path)); }
Result<std::string> read_regular_file(const Place& place) { return read_whole(at(place)); }

Result<void> write_file_replacing(const fs::path& path, std::string_view bytes) {
    return write_replacing(at(path), whole(bytes));
}
Result<void> write_file_replacing(const Place& place, std::string_view bytes) {
    return write_replacing(at(place), whole(bytes));
}
Result<void> write_file_replacing(const fs::path& path, const Fill& fill) { return write_replacing(at(path), fill); }
Result<void> write_file_replacing(const Place& place, const Fill& fill) { return write_replacing(at(place), fill); }

Result<void> copy_file_replacing(const Place& from, const Place& to) {
    struct stat status {};
    auto source = open_regular(at(from), status);
    if (!source) return std::unexpected(std::move(source.error()));
    const At target = at(to);
    auto temporary = write_temporary(target, [&](int fd) -> Result<void> {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(source->fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno_failure();
            }
            if (n == 0) return {};
            RETURN_IF_ERROR(write_all(fd, std::string_view(buffer, static_cast<std::size_t>(n))));
        }
    });
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    return replace_with(*temporary, target);
}

Result<void> rename_file(const Place& from, const Place& to) { return rename_at(at(from), at(to)); }

Result<std::string> write_file_new(const fs::path& directory, const std::function<std::string(std::uint64_t)>& name,
                                   std::string_view bytes) {
    return write_file_new(directory, name, whole(bytes));
}

Result<std::string> write_file_new(const fs::path& directory, const std::function<std::string(std::uint64_t)>& name,
                                   const Fill& fill) {
    auto temporary = write_temporary(at(directory / name(0)), [&](int fd) {
        return fill([fd](std::string_view bytes) { return write_all(fd, bytes); });
    });
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    // A hard link is made only where no entry of that name exists: two writers never take one name.
    for (std::uint64_t i = 0;; ++i) {
        std::string candidate = name(i);
        if (::link(temporary->name.c_str(), (directory / candidate).c_str()) == 0) {
            remove_entry(*temporary);
            return candidate;
        }
        if (errno != EEXIST) {
            auto failure = errno_failure();
            remove_entry(*temporary);
            return failure;
        }
    }
}

Result<void> delete_file(const fs::path& path) {
    // unlink refuses directories (EISDIR) and reports a missing file (ENOENT).
    if (::unlink(path.c_str()) != 0) return errno_failure();
    return {};
}

Result<void> make_directories(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) return internal(os_error_text(error));
    return {};
}

}  // namespace tessaro::handler::files
