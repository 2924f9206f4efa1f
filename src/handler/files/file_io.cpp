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

// A fresh temporary file in `directory`, created exclusively (mode 0666 less the umask, as any
// new file), open for writing.
Result<std::pair<fs::path, Descriptor>> create_temporary(const fs::path& directory) {
    static std::atomic<std::uint64_t> counter{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path path =
            directory / (".tessaro-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
        Descriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
        if (file.fd >= 0) return std::pair{std::move(path), std::move(file)};
        if (errno != EEXIST) return errno_failure();
    }
    return internal(os_error_text(EEXIST));
}

// Writes a temporary file in `directory` with `fill`, closes it and answers its path.
template <class Fill>
Result<fs::path> write_temporary(const fs::path& directory, Fill&& fill) {
    auto temporary = create_temporary(directory);
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    auto& [path, file] = *temporary;
    Result<void> written = fill(file.fd);
    if (written && file.release_close() != 0) written = errno_failure();
    if (!written) {
        ::unlink(path.c_str());
        return std::unexpected(std::move(written.error()));
    }
    return path;
}

// Opens a regular file for reading; refuses anything else before it could block.
Result<Descriptor> open_regular(const fs::path& path, struct stat& status) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return errno_failure();
    if (::fstat(file.fd, &status) != 0) return errno_failure();
    if (S_ISDIR(status.st_mode)) return internal(os_error_text(EISDIR));
    if (!S_ISREG(status.st_mode)) return internal("Not a regular file");
    return file;
}

Result<void> replace_with(const fs::path& temporary, const fs::path& path) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        auto failure = errno_failure();
        ::unlink(temporary.c_str());
        return failure;
    }
    return {};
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

Result<std::string> read_regular_file(const fs::path& path) {
    struct stat status {};
    auto file = open_regular(path, status);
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

Result<void> write_file_replacing(const fs::path& path, std::string_view bytes) {
    auto temporary = write_temporary(path.parent_path(), [&](int fd) { return write_all(fd, bytes); });
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    return replace_with(*temporary, path);
}

Result<void> copy_file_replacing(const fs::path& from, const fs::path& to) {
    struct stat status {};
    auto source = open_regular(from, status);
    if (!source) return std::unexpected(std::move(source.error()));
    auto temporary = write_temporary(to.parent_path(), [&](int fd) -> Result<void> {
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
    return replace_with(*temporary, to);
}

Result<std::string> write_file_new(const fs::path& directory, const std::function<std::string(std::uint64_t)>& name,
                                   std::string_view bytes) {
    auto temporary = write_temporary(directory, [&](int fd) { return write_all(fd, bytes); });
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    // A hard link is made only where no entry of that name exists: two writers never take one name.
    for (std::uint64_t i = 0;; ++i) {
        std::string candidate = name(i);
        if (::link(temporary->c_str(), (directory / candidate).c_str()) == 0) {
            ::unlink(temporary->c_str());
            return candidate;
        }
        if (errno != EEXIST) {
            auto failure = errno_failure();
            ::unlink(temporary->c_str());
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
