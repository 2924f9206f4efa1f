/*
 * Implements the platform functions on Win32, translating at the border: UTF-8 to UTF-16 on the
 * way in, and Win32 error codes to errno values on the way out. Since nearly every call can
 * overwrite the thread's last error, each failure path reads it before cleaning up. Files are
 * written either through a temporary neighbour that replaces the target or in place, and both ways
 * use make_owner_only for private files. Console events arrive on a system thread, which calls the
 * registered stop function and, where the process is about to be ended, waits until stopped() is
 * called.
 */
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.hpp"

namespace tessaro::platform {

namespace {

// Converts in two calls, the first only to learn the length. The size is passed explicitly, so no
// terminating NUL is needed or counted. Empty text returns early because the API treats a length
// of 0 as an error. With flags 0, invalid UTF-8 becomes U+FFFD instead of failing.
std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

// The reverse of wide, again measuring first. The last two arguments must be null for CP_UTF8. An
// unpaired surrogate comes out as U+FFFD, so such a name does not survive the way back through
// wide.
std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), n, nullptr, nullptr);
    return text;
}

int errno_of(DWORD error) { return errno_of_system_error(error); }

// As errno_of, but a directory where a file should be is EISDIR (Windows says access denied).
int errno_at(const std::filesystem::path& file, DWORD error) {
    // This call may replace the thread's last error, which is why the original code comes in as a
    // parameter.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EISDIR;
    return errno_of(error);
}

}  // namespace

// Several Win32 codes share one errno value: a file held open by another process (sharing
// violation) reads as EACCES, just like a real denial. Callers that need to tell a directory from
// a denial go through errno_at.
int errno_of_system_error(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EINVAL;
    }
}

std::filesystem::path path_of(std::string_view utf8) { return std::filesystem::path(wide(utf8)); }

std::string text_of(const std::filesystem::path& path) { return narrow(path.native()); }

// Ignores argc and argv and splits the process's UTF-16 command line again. Index 0 is the
// program's name, so the loop starts at 1.
std::vector<std::string> arguments(int, char**) {
    int count = 0;
    LPWSTR* wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> texts;
    for (int i = 1; i < count; ++i) texts.push_back(narrow(wide_arguments[i]));
    // The pointer array and its strings are one block, so a single LocalFree releases both, after
    // the texts have been copied.
    LocalFree(wide_arguments);
    return texts;
}

bool usable_file_name(std::string_view name) {
    // Also keeps back() below from being called on an empty view.
    if (name.empty()) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    // The cast matters: bytes of multi-byte UTF-8 characters are negative where char is signed and
    // would otherwise count as control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || std::string_view("<>\"|?*").find(c) != std::string_view::npos)
            return false;
    // The device names, before the first point and any spaces before it.
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // Upper-cases ASCII letters only, independent of the locale. "con .txt" has become "con" by
    // now and turns into "CON", which is refused; "console.txt" gives "CONSOLE" and passes.
    for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return false;
    // The length check keeps longer names usable: "lpt1.log" is refused, while "COM10" and "COM0"
    // pass.
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9')
        return false;
    return true;
}

std::string entry_text(std::string_view directory, const std::filesystem::path& entry) {
    std::string text(directory);
    // A directory "C:\data" continues with a backslash, while "C:\data/in" and plain "data"
    // continue with "/". One that already ends in a separator gets no second one, and an empty
    // directory leaves the bare entry name.
    const bool backslashes = text.find('\\') != std::string::npos && text.find('/') == std::string::npos;
    if (!text.empty() && text.back() != '/' && text.back() != '\\') text += backslashes ? '\\' : '/';
    return text + text_of(entry.filename());
}

// Null tells the caller to use another text; error_text then falls back to the error's own
// message.
const char* socket_error_text(int wsa_error) {
    switch (wsa_error) {
        case WSAEADDRINUSE:
            return "Address already in use";
        case WSAEADDRNOTAVAIL:
            return "Cannot assign requested address";
        case WSAEACCES:
            return "Permission denied";
        case WSAECONNREFUSED:
            return "Connection refused";
        case WSAECONNRESET:
            return "Connection reset by peer";
        case WSAECONNABORTED:
            return "Software caused connection abort";
        case WSAETIMEDOUT:
            return "Connection timed out";
        case WSAENETUNREACH:
            return "Network is unreachable";
        case WSAEHOSTUNREACH:
            return "No route to host";
        case WSAENETDOWN:
            return "Network is down";
        case WSAEAFNOSUPPORT:
            return "Address family not supported by protocol";
        default:
            return nullptr;
    }
}

std::string errno_text(int error_number) { return std::generic_category().message(error_number); }

int replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MOVEFILE_REPLACE_EXISTING gives rename's behaviour for a target that exists, and
    // MOVEFILE_WRITE_THROUGH returns only once the move has reached the disk.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    // A directory of the target's name: as rename(2) answers it.
    return errno_at(to, GetLastError());
}

std::FILE* open_file(const std::filesystem::path& file, const char* mode) {
    return _wfopen(file.c_str(), wide(mode).c_str());
}

// Writes and flushes a temporary file beside the target, closes it, then moves it over the target.
// Until that move the target is untouched, and each failure after creation deletes the temporary
// file.
std::optional<WriteFailure> write_replacing(const std::filesystem::path& file, std::string_view bytes,
                                            bool owner_only) {
    // Shared by all threads, so that simultaneous calls get different names; the process id in the
    // name separates running processes. For process 4242 the first name for config.json is
    // ".config.json.4242-33592398".
    static std::atomic<unsigned> counter{GetCurrentProcessId() * 7919u};
    std::filesystem::path name;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        name = file.parent_path() / (L"." + file.filename().native() + L"." + std::to_wstring(GetCurrentProcessId()) +
                                     L"-" + std::to_wstring(counter++));
        // CREATE_NEW fails when the name exists, so a leftover file is never written into. Share
        // mode 0 keeps others from opening the file for reading or writing while the handle is
        // open.
        handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a taken name is worth another number; any other error would repeat, so it ends the
        // loop with the last error still set for the report below. After 100 taken names the
        // result is EEXIST.
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) return WriteFailure{"create", errno_of(GetLastError())};
    // Takes the error as an argument, so GetLastError is read before CloseHandle and DeleteFileW
    // can change it.
    auto abandon = [&](const char* step, DWORD error) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        DeleteFileW(name.c_str());
        return WriteFailure{step, errno_of(error)};
    };
    // Done while the file is still empty, so no content is written under the inherited
    // permissions. The ACL stays with the file when it is renamed within the volume.
    if (owner_only) {
        // make_owner_only already returns an errno value, while abandon expects a Win32 code, so
        // the cleanup is written out here.
        if (const int error = make_owner_only(name); error != 0) {
            CloseHandle(handle);
            DeleteFileW(name.c_str());
            return WriteFailure{"create", error};
        }
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so a larger size would be cut off by the cast. 2.5 GiB
        // go out as 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return abandon("write", GetLastError());
        // Advances by what was really written, not by what was asked for, so a short write
        // continues at the right byte.
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(handle)) return abandon("flush", GetLastError());
    const bool closed = CloseHandle(handle);
    // Keeps abandon from closing the handle a second time.
    handle = INVALID_HANDLE_VALUE;
    if (!closed) return abandon("close", GetLastError());
    // Must come after the close: the handle was opened without sharing, so the file could not be
    // moved while it was open.
    if (const int error = replace_file(name, file); error != 0) {
        DeleteFileW(name.c_str());
        return WriteFailure{"rename", error};
    }
    return std::nullopt;
}

// Writes straight into the target, so a failure part way leaves it truncated or incomplete;
// write_replacing is the one that keeps the old content.
int write_durably(const std::filesystem::path& file, std::string_view bytes, bool owner_only) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return errno_at(file, GetLastError());
    auto failed = [&] {
        const int error = errno_of(GetLastError());
        CloseHandle(handle);
        return error;
    };
    // Needed for an existing file too: CREATE_ALWAYS empties it but leaves its access list as it
    // was.
    if (owner_only) {
        if (const int error = make_owner_only(file); error != 0) {
            CloseHandle(handle);
            return error;
        }
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return failed();
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(handle)) return failed();
    return CloseHandle(handle) ? 0 : errno_of(GetLastError());
}

int hard_link(const std::filesystem::path& existing, const std::filesystem::path& link) {
    // CreateHardLinkW takes the new name first, the reverse of POSIX link.
    return CreateHardLinkW(link.c_str(), existing.c_str(), nullptr) ? 0 : errno_of(GetLastError());
}

void sync_directory(const std::filesystem::path&) {}

int make_owner_only(const std::filesystem::path& file) {
    // The file's owner (the account the service runs as), with full access, and no inherited entry.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return errno_of(GetLastError());
    DWORD size = 0;
    // Called without a buffer only to obtain the size; its failure is expected, and the second
    // call decides.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool known = GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!known) return errno_of(GetLastError());
    // Points into `buffer`, which must therefore live until the access list has been built.
    PSID owner = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;

    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    // With TRUSTEE_IS_SID the API reads this field as a SID pointer, despite its string type.
    access.Trustee.ptstrName = static_cast<LPWSTR>(owner);
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &access, nullptr, &acl) != ERROR_SUCCESS) return ENOMEM;
    // A copy, because the call takes a pointer to non-const characters.
    std::wstring name = file.native();
    // The protected flag cuts off entries inherited from the directory; without it they would stay
    // beside the owner's entry. The call returns its error code directly instead of setting the
    // last error.
    const DWORD set = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, acl, nullptr);
    LocalFree(acl);
    return set == ERROR_SUCCESS ? 0 : errno_of(set);
}

unsigned usable_processors() {
    // Every processor group's active processors (a process may run on all of them since Windows 11
    // and Server 2022; on older systems the count is what the threads may be spread over).
    const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // The mask describes processors of a single group, so it is used only when there is just one.
    // Otherwise, or when the mask is unavailable, the total over all groups counts.
    if (GetActiveProcessorGroupCount() == 1 && GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
        process != 0) {
        unsigned count = 0;
        // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which gives 3
        // processors.
        for (DWORD_PTR mask = process; mask != 0; mask &= mask - 1) ++count;
        return count;
    }
    return all > 0 ? static_cast<unsigned>(all) : std::max(1u, std::thread::hardware_concurrency());
}

void binary_stdout() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

// Shared by the service and the handler's thread. The mutex guards `ended`, which goes from false
// to true once and stays there; `stop` is not guarded and has to be set before the handler is
// registered.
struct ConsoleStop {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    std::function<void(std::string_view)> stop;
};

ConsoleStop& console_stop() {
    static auto* const state = new ConsoleStop;  // the handler may run while the process ends
    return *state;
}

BOOL WINAPI console_handler(DWORD event) {
    const char* name = event == CTRL_C_EVENT          ? "Ctrl+C"
                       : event == CTRL_BREAK_EVENT    ? "Ctrl+Break"
                       : event == CTRL_CLOSE_EVENT    ? "console close"
                       : event == CTRL_LOGOFF_EVENT   ? "logoff"
                       : event == CTRL_SHUTDOWN_EVENT ? "shutdown"
                                                      : nullptr;
    // FALSE passes an unknown event on to the next handler.
    if (name == nullptr) return FALSE;
    ConsoleStop& state = console_stop();
    // Called without the mutex held, so stopped() can take it even when `stop` leads there
    // directly.
    if (state.stop) state.stop(name);
    // After Ctrl+C and Ctrl+Break the process lives on and ends through its own loop, so the
    // handler returns at once. For the other three, returning would end the process in the middle
    // of its shutdown.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        std::unique_lock hold(state.mutex);
        // The condition also covers stopped() having run before this wait began; without it that
        // notification would be missed.
        state.done.wait(hold, [&] { return state.ended; });
    }
    return TRUE;
}

}  // namespace

void on_console_stop(const std::function<void(std::string_view)>& stop) {
    // Stored before the handler is registered, since an event may arrive as soon as registration
    // succeeds.
    console_stop().stop = stop;
    SetConsoleCtrlHandler(console_handler, TRUE);
}

void stopped() {
    ConsoleStop& state = console_stop();
    const std::lock_guard hold(state.mutex);
    state.ended = true;
    state.done.notify_all();
}

// Adds the certificates of the ROOT store one by one to those OpenSSL finds itself. One that
// cannot be parsed or added is passed over, so a single odd certificate does not spoil the rest.
bool trust_system_roots(X509_STORE* store) {
    // OpenSSL's own places first (SSL_CERT_FILE and SSL_CERT_DIR where set), then the system's.
    int added = X509_STORE_set_default_paths(store) == 1 && std::getenv("SSL_CERT_FILE") != nullptr ? 1 : 0;
    HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (roots == nullptr) return added > 0;
    // Each enumeration call frees the context passed to it, so the loop releases none itself, even
    // on `continue`.
    for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(roots, nullptr); cert != nullptr;
         cert = CertEnumCertificatesInStore(roots, cert)) {
        // d2i_X509 moves the pointer it is given past the parsed bytes, so it gets a copy and the
        // context's own stays intact.
        const unsigned char* der = cert->pbCertEncoded;
        X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
        if (x509 == nullptr) continue;
        if (X509_STORE_add_cert(store, x509) == 1) ++added;
        // The store holds its own reference to an added certificate, so this one is released in
        // either case.
        X509_free(x509);
    }
    CertCloseStore(roots, 0);
    // The error queue belongs to the thread; entries left in it could be taken for the failure of
    // a later TLS call.
    ERR_clear_error();  // duplicates and certificates OpenSSL does not read
    return added > 0;
}

}  // namespace tessaro::platform
