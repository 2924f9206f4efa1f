// Windows: the same file work through the system's wide-character calls. A Directory is held by its
// path (Windows keeps a directory with an open file in it from being renamed or removed anyway);
// what is reached one component at a time is never a reparse point (a symbolic link or junction).
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include "handler/files/file_io.hpp"
#include "platform/platform.hpp"

namespace tessaro::handler::files {

namespace fs = std::filesystem;

namespace {

// The errno value of the last Win32 error, as the service reports errors on every system.
int last_errno(DWORD error = GetLastError()) { return platform::errno_of_system_error(error); }

// Wraps an errno value as an internal error whose text comes from os_error_text, so a failure
// found by a check here (EISDIR, ELOOP, ENOTDIR) reads like one reported by the system.
std::unexpected<Error> failure(int error_number) { return internal(os_error_text(error_number)); }
// Must be called straight after the failing Win32 call, because a later call on the same thread
// can overwrite the last error it reads.
std::unexpected<Error> last_failure() { return failure(last_errno()); }

// Sole owner of a Win32 handle. Moving leaves INVALID_HANDLE_VALUE behind, so exactly one object
// closes it.
struct Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE h) : handle(h) {}
    Handle(Handle&& other) noexcept : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    // Gives up the handle before closing it, so the destructor does not close it a second time.
    // The result matters for written files, where a failed close counts as a failed write.
    bool close() { return CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE)) != 0; }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
};

// Gives the attributes of the entry itself: for a symbolic link those of the link, not of its
// target. INVALID_FILE_ATTRIBUTES means the query failed, with the reason in the last error.
DWORD attributes_of(const fs::path& path) { return GetFileAttributesW(path.c_str()); }

// INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing entry would pass
// for a directory.
bool is_directory(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
bool is_reparse_point(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// WriteFile takes a 32-bit count, so larger contents go out in chunks of at most 1 GiB: 2.5 GiB
// takes chunks of 1, 1 and 0.5 GiB. The view advances by what was really written. Empty input
// writes nothing and succeeds.
Result<void> write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_failure();
        bytes.remove_prefix(written);
    }
    return {};
}

// A fresh temporary file beside `target`, created exclusively, open for writing.
Result<std::pair<fs::path, Handle>> create_temporary(const fs::path& target) {
    // Shared by all threads of the process and started at a random value. Together with the
    // process id it keeps names apart between threads and processes, and makes a clash with a
    // leftover file unlikely.
    static std::atomic<std::uint64_t> counter{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The file lies in the target's own directory, so the later rename stays on one volume and
        // needs no copy.
        fs::path temporary = target.parent_path() / (L".tessaro-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                                     std::to_wstring(counter++) + L".tmp");
        // CREATE_NEW fails if the name exists, which leads to the next counter value. Share mode 0
        // keeps others from opening the file until it is closed.
        Handle file{
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (file.valid()) return std::pair{std::move(temporary), std::move(file)};
        if (GetLastError() != ERROR_FILE_EXISTS) {
            // A directory of the target's parent that is not there, or a file where it should be.
            const DWORD parent = attributes_of(target.parent_path().empty() ? fs::path(L".") : target.parent_path());
            if (parent != INVALID_FILE_ATTRIBUTES && !is_directory(parent)) return failure(ENOTDIR);
            return last_failure();
        }
    }
    return failure(EEXIST);
}

void remove_entry(const fs::path& file) { DeleteFileW(file.c_str()); }

// Here Fill is any callable that takes the open HANDLE, hiding the header's type of that name. On
// success the answer is the path of a complete, closed file, which the caller must rename or
// remove.
template <class Fill>
Result<fs::path> write_temporary(const fs::path& target, Fill&& fill) {
    auto temporary = create_temporary(target);
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    auto& [place, file] = *temporary;
    Result<void> written = fill(file.handle);
    // The file must be closed before it is returned: opened without sharing, it could not be
    // renamed while the handle is open.
    if (written && !file.close()) written = last_failure();
    if (!written) {
        remove_entry(place);
        return std::unexpected(std::move(written.error()));
    }
    return std::move(place);
}

// Opens a regular file for reading; refuses anything else. `no_link`: a reparse point of that name
// is refused (as a symbolic link at a Place is on Linux).
Result<Handle> open_regular(const fs::path& path, bool no_link, std::uint64_t& size) {
    const DWORD attributes = attributes_of(path);
    // Tested first because CreateFileW would answer a directory with a less telling access error.
    if (is_directory(attributes)) return failure(EISDIR);
    if (no_link && is_reparse_point(attributes)) return failure(ELOOP);
    // Full sharing lets others read, write, rename or delete the file meanwhile. With no_link the
    // flag opens a reparse point itself instead of following it.
    Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | (no_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                            nullptr)};
    if (!file.valid()) return last_failure();
    if (GetFileType(file.handle) != FILE_TYPE_DISK) return internal("Not a regular file");
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file.handle, &length)) return last_failure();
    // This is the length at opening. Another writer may change it, so callers read until the end
    // of the file instead of relying on it.
    size = static_cast<std::uint64_t>(length.QuadPart);
    return file;
}

// replace_file answers 0 or an errno value, so the last Win32 error is not consulted here.
Result<void> rename_over(const fs::path& from, const fs::path& to) {
    if (const int error = platform::replace_file(from, to); error != 0) return failure(error);
    return {};
}

// Final step of every replacing write. The temporary file must already be closed; if the rename
// fails it is removed and the rename's error is returned.
Result<void> replace_with(const fs::path& temporary, const fs::path& target) {
    auto renamed = rename_over(temporary, target);
    if (!renamed) remove_entry(temporary);
    return renamed;
}

Result<std::string> read_whole(const fs::path& path, bool no_link) {
    std::uint64_t size = 0;
    auto file = open_regular(path, no_link, size);
    if (!file) return std::unexpected(std::move(file.error()));
    std::string content;
    // Base64 needs 4 characters for every 3 bytes begun: for 10 bytes, (10 + 2) / 3 * 4 = 16.
    // Reserving before the resize gets that room in one allocation.
    content.reserve((static_cast<std::size_t>(size) + 2) / 3 * 4);
    content.resize(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    for (;;) {
        // This also runs at an ordinary end of file, since only a read of 0 bytes ends the loop. A
        // 10-byte file is read, the buffer grows to 65546, the next read gives 0, and the final
        // resize returns to 10.
        if (filled == content.size()) content.resize(content.size() + 65536);  // the file grew
        DWORD n = 0;
        const DWORD room = static_cast<DWORD>(std::min<std::size_t>(content.size() - filled, 1u << 30));
        if (!ReadFile(file->handle, content.data() + filled, room, &n, nullptr)) return last_failure();
        if (n == 0) break;
        filled += n;
    }
    content.resize(filled);
    return content;
}

Result<void> write_replacing(const fs::path& target, const Fill& fill) {
    // Checked before anything is written, so `fill` does not run for a target that is a directory.
    if (is_directory(attributes_of(target))) return failure(EISDIR);
    auto temporary = write_temporary(
        target, [&](HANDLE file) { return fill([file](std::string_view bytes) { return write_all(file, bytes); }); });
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    return replace_with(*temporary, target);
}

// Captures the view, not the bytes: they must outlive the returned Fill, which holds here because
// it is used up within the same call.
Fill whole(std::string_view bytes) {
    return [bytes](const Sink& sink) { return sink(bytes); };
}

}  // namespace

std::string os_error_text(int error_number) {
    return platform::errno_text(error_number) + " (os error " + std::to_string(error_number) + ")";
}

std::string os_error_text(const std::error_code& error) {
    // Generic codes are errno values already. System codes are Win32 numbers and must be
    // translated first: 5 is access denied there, but an I/O error as an errno.
    if (error.category() == std::generic_category()) return os_error_text(error.value());
    // The file system library reports Win32 errors in the system category.
    if (error.category() == std::system_category()) return os_error_text(last_errno(static_cast<DWORD>(error.value())));
    return error.message();
}

Directory::Directory(Directory&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Directory& Directory::operator=(Directory&& other) noexcept {
    if (this != &other) {
        // No descriptor is open on Windows, so the old value is simply overwritten and the
        // destructor has nothing to close.
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Directory::~Directory() = default;

Result<Directory> Directory::open(const fs::path& path, bool create) {
    if (create) RETURN_IF_ERROR(make_directories(path));
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_failure();
    if (!is_directory(attributes)) return failure(ENOTDIR);
    return Directory(0, path);
}

Result<Directory> Directory::open_child(const std::string& name, bool create) const {
    const fs::path child = path_ / platform::path_of(name);
    // ERROR_ALREADY_EXISTS is also given when a file or link has that name, so the checks below
    // decide whether the entry is usable.
    if (create && !CreateDirectoryW(child.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return last_failure();
    const DWORD attributes = attributes_of(child);
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_failure();
    // A junction carries the directory attribute too, so the directory test alone would let it
    // through.
    if (is_reparse_point(attributes)) return failure(ELOOP);
    if (!is_directory(attributes)) return failure(ENOTDIR);
    return Directory(0, child);
}

bool is_regular_file(const Place& place) {
    const DWORD attributes = attributes_of(place.path());
    // The two helpers answer false for a missing entry, hence the separate test for it.
    return attributes != INVALID_FILE_ATTRIBUTES && !is_directory(attributes) && !is_reparse_point(attributes);
}

Result<std::string> read_regular_file(const fs::path& path) { return read_whole(path, false); }
Result<std::string> read_regular_file(const Place& place) { return read_whole(place.path(), true); }

Result<void> write_file_replacing(const fs::path& path, std::string_view bytes) {
    return write_replacing(path, whole(bytes));
}
Result<void> write_file_replacing(const Place& place, std::string_view bytes) {
    return write_replacing(place.path(), whole(bytes));
}
Result<void> write_file_replacing(const fs::path& path, const Fill& fill) { return write_replacing(path, fill); }
Result<void> write_file_replacing(const Place& place, const Fill& fill) { return write_replacing(place.path(), fill); }

Result<void> copy_file_replacing(const Place& from, const Place& to) {
    std::uint64_t size = 0;
    auto source = open_regular(from.path(), true, size);
    if (!source) return std::unexpected(std::move(source.error()));
    const fs::path target = to.path();
    if (is_directory(attributes_of(target))) return failure(EISDIR);
    // Copies in pieces of 64 KiB until a read gives 0 bytes: 150000 bytes go as 65536, 65536 and
    // 18928. The size from open_regular is not used.
    auto temporary = write_temporary(target, [&](HANDLE file) -> Result<void> {
        char buffer[1 << 16];
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(source->handle, buffer, sizeof buffer, &n, nullptr)) return last_failure();
            if (n == 0) return {};
            RETURN_IF_ERROR(write_all(file, std::string_view(buffer, n)));
        }
    });
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    return replace_with(*temporary, target);
}

Result<void> rename_file(const Place& from, const Place& to) { return rename_over(from.path(), to.path()); }

Result<std::string> write_file_new(const fs::path& directory, const std::function<std::string(std::uint64_t)>& name,
                                   std::string_view bytes) {
    return write_file_new(directory, name, whole(bytes));
}

Result<std::string> write_file_new(const fs::path& directory, const std::function<std::string(std::uint64_t)>& name,
                                   const Fill& fill) {
    // name(0) only serves to find the directory for the temporary file. The content is made once,
    // before a name is chosen, so `fill` does not run again when a name is taken.
    auto temporary = write_temporary(directory / platform::path_of(name(0)), [&](HANDLE file) {
        return fill([file](std::string_view bytes) { return write_all(file, bytes); });
    });
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    // A rename that does not replace is made only where no entry of that name exists: two writers
    // never take one name.
    for (std::uint64_t i = 0;; ++i) {
        // If name(0) and name(1) exist, two moves fail and name(2) is answered. The loop has no
        // upper limit, so `name` must give different names for different numbers.
        std::string candidate = name(i);
        const fs::path target = directory / platform::path_of(candidate);
        if (MoveFileExW(temporary->c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return candidate;
        // Saved at once, because attributes_of below may change the last error. Access denied
        // counts as a taken name only if a directory stands there; other failures end the search.
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS &&
            !(error == ERROR_ACCESS_DENIED && is_directory(attributes_of(target)))) {
            remove_entry(*temporary);
            return failure(last_errno(error));
        }
    }
}

Result<void> delete_file(const fs::path& path) {
    const DWORD attributes = attributes_of(path);
    // Gives EISDIR instead of the access error of DeleteFileW. A missing file passes this test and
    // fails in the deletion itself.
    if (is_directory(attributes)) return failure(EISDIR);
    if (!DeleteFileW(path.c_str())) return last_failure();
    return {};
}

Result<void> make_directories(const fs::path& path) {
    std::error_code error;
    // Its return value is false for an existing directory too, so only `error` tells a failure.
    fs::create_directories(path, error);
    if (error) return internal(os_error_text(error));
    return {};
}

}  // namespace tessaro::handler::files
