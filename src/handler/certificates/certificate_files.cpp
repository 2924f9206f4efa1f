#include "handler/certificates/certificate_files.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/platform.hpp"

namespace tessaro::handler {
namespace fs = std::filesystem;
namespace {

fs::path with_suffix(const fs::path& file, const char* suffix) {
    fs::path named = file;
    named += suffix;
    return named;
}

// Writes `content` to `file` (created or truncated) and flushes it to the disk.
Result<void> write_durably(const fs::path& file, const std::string& content, bool owner_only) {
    if (const int error = platform::write_durably(file, content, owner_only); error != 0)
        return internal("Cannot write " + platform::text_of(file) + ": " + platform::errno_text(error));
    return {};
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

Bio memory_bio(std::string_view text) { return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))); }

int no_pass_phrase(char*, int, int, void*) { return -1; }

}  // namespace

std::mutex& certificate_files_mutex() {
    static std::mutex mutex;
    return mutex;
}

Result<void> replace_files(const std::vector<FileReplacement>& files) {
    std::error_code ec;
    auto remove_new = [&] {
        for (const auto& f : files) fs::remove(with_suffix(f.path, ".new"), ec);
    };
    // 1. The new contents beside the files.
    for (const auto& f : files) {
        if (auto written = write_durably(with_suffix(f.path, ".new"), f.content, f.owner_only); !written) {
            remove_new();
            return written;
        }
    }
    // 2. The present contents kept (a second name for the same file), so that they can come back.
    std::vector<bool> existed;
    for (const auto& f : files) {
        const auto old = with_suffix(f.path, ".old");
        fs::remove(old, ec);
        const bool exists = fs::is_regular_file(f.path, ec);
        const int error = exists ? platform::hard_link(f.path, old) : 0;
        if (error != 0) {
            remove_new();
            for (std::size_t i = 0; i < existed.size(); ++i) fs::remove(with_suffix(files[i].path, ".old"), ec);
            return internal("Cannot keep " + platform::text_of(f.path) + " as " + platform::text_of(old) + ": " +
                            platform::errno_text(error));
        }
        existed.push_back(exists);
    }
    // 3. The new files into place; on a failure the ones already replaced get their old content back.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& f = files[i];
        if (const int error = platform::replace_file(with_suffix(f.path, ".new"), f.path); error != 0) {
            for (std::size_t j = 0; j < i; ++j) {
                if (existed[j])
                    platform::replace_file(with_suffix(files[j].path, ".old"), files[j].path);
                else
                    fs::remove(files[j].path, ec);
            }
            remove_new();
            for (std::size_t j = 0; j < files.size(); ++j) fs::remove(with_suffix(files[j].path, ".old"), ec);
            return internal("Cannot replace " + platform::text_of(f.path) + ": " + platform::errno_text(error));
        }
    }
    for (const auto& f : files) fs::remove(with_suffix(f.path, ".old"), ec);
    if (!files.empty()) {
        const auto& first = files.front().path;
        platform::sync_directory(first.parent_path().empty() ? fs::path(".") : first.parent_path());
    }
    return {};
}

Result<void> check_key_fits(std::string_view chain_pem, std::string_view key_pem) {
    ERR_clear_error();
    Bio cert_bio = memory_bio(chain_pem);
    std::unique_ptr<X509, decltype(&X509_free)> leaf(
        cert_bio ? PEM_read_bio_X509(cert_bio.get(), nullptr, no_pass_phrase, nullptr) : nullptr, X509_free);
    if (!leaf) return internal("The certificate chain holds no certificate");
    Bio key_bio = memory_bio(key_pem);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        key_bio ? PEM_read_bio_PrivateKey(key_bio.get(), nullptr, no_pass_phrase, nullptr) : nullptr, EVP_PKEY_free);
    ERR_clear_error();
    if (!key) return internal(std::string(key_file) + " holds no usable private key");
    const bool fits = X509_check_private_key(leaf.get(), key.get()) == 1;
    ERR_clear_error();
    if (!fits) return internal("The certificate does not belong to the private key in " + std::string(key_file));
    return {};
}

Result<std::string> read_whole_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return internal("Cannot read " + file.string() + ": no such file");
    if (!fs::is_regular_file(file, ec)) return internal("Cannot read " + file.string() + ": not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return internal("Cannot read " + file.string() + ": " + std::strerror(errno));
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return internal("Cannot read " + file.string());
    return text;
}

}  // namespace tessaro::handler
