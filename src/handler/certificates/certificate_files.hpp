// cert.pem and key.pem: written as a matching pair, replaced atomically, under one process-wide
// lock, so that the certificate routes never leave a certificate beside a key it does not belong to.
#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace tessaro::handler {

inline constexpr const char* cert_file = "cert.pem";
inline constexpr const char* key_file = "key.pem";

// Held by every writer of cert.pem and key.pem for its check and its write.
std::mutex& certificate_files_mutex();

// One file to be replaced: its path and its new content; `owner_only` files get mode 0600.
struct FileReplacement {
    std::filesystem::path path;
    std::string content;
    bool owner_only = false;
};

// Replaces all the files or none: each new content is written beside its file (<name>.new) and
// flushed to disk, the present files are kept as <name>.old, then the new ones are renamed into
// place. When any step fails the files that were already replaced get their old content back and
// the error names the step.
[[nodiscard]] Result<void> replace_files(const std::vector<FileReplacement>& files);

// Succeeds when the first certificate of `chain_pem` belongs to the private key in `key_pem`.
// Errors: no certificate, no usable key (also an encrypted one), or a key of another certificate.
[[nodiscard]] Result<void> check_key_fits(std::string_view chain_pem, std::string_view key_pem);

// The whole file, or an error naming it.
[[nodiscard]] Result<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace tessaro::handler
