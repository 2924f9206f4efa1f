#include "http/tls.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "server_address.hpp"

namespace tessaro::http {
namespace {

std::optional<std::string> read_whole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return text;
}

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

Bio memory_bio(const std::string& text) {
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

// An encrypted key is unusable: there is no one to ask for its pass phrase.
int no_pass_phrase(char*, int, int, void*) { return -1; }

// True when the last PEM read stopped because no further block follows (not at a broken one).
bool at_end_of_blocks() {
    unsigned long error = ERR_peek_last_error();
    return ERR_GET_LIB(error) == ERR_LIB_PEM && ERR_GET_REASON(error) == PEM_R_NO_START_LINE;
}

// The TLS 1.2 suites: ephemeral elliptic-curve key exchange with authenticated encryption only
// (forward secrecy; no CBC, no static RSA key exchange). TLS 1.3 keeps its standard suites, which
// are all of that kind.
constexpr const char* tls12_suites =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// Application protocols in the server's order of preference.
constexpr unsigned char offered_protocols[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

int select_protocol(SSL*, const unsigned char** out, unsigned char* out_length, const unsigned char* in,
                    unsigned in_length, void*) {
    unsigned char* selected = nullptr;
    if (SSL_select_next_proto(&selected, out_length, offered_protocols, sizeof offered_protocols, in, in_length) !=
        OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;  // nothing in common: no protocol is named, HTTP/1.1 is served
    *out = selected;
    return SSL_TLSEXT_ERR_OK;
}

bool use_chain(SSL_CTX* context, const std::string& pem) {
    Bio bio = memory_bio(pem);
    if (!bio) return false;
    X509* leaf = PEM_read_bio_X509_AUX(bio.get(), nullptr, no_pass_phrase, nullptr);
    if (!leaf) return false;
    bool used = SSL_CTX_use_certificate(context, leaf) == 1;
    X509_free(leaf);
    if (!used) return false;
    while (X509* intermediate = PEM_read_bio_X509(bio.get(), nullptr, no_pass_phrase, nullptr)) {
        if (SSL_CTX_add0_chain_cert(context, intermediate) != 1) {
            X509_free(intermediate);
            return false;
        }
    }
    return at_end_of_blocks();
}

bool use_key(SSL_CTX* context, const std::string& pem) {
    Bio bio = memory_bio(pem);
    if (!bio) return false;
    // PKCS #8 ("PRIVATE KEY"), PKCS #1 ("RSA PRIVATE KEY") and SEC1 ("EC PRIVATE KEY") blocks.
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr);
    if (!key) return false;
    bool used = SSL_CTX_use_PrivateKey(context, key) == 1;
    EVP_PKEY_free(key);
    return used && SSL_CTX_check_private_key(context) == 1;
}

}  // namespace

std::shared_ptr<boost::asio::ssl::context> load_tls(const std::filesystem::path& cert, const std::filesystem::path& key,
                                                    std::string* why) {
    auto unusable = [&](std::string reason) -> std::shared_ptr<boost::asio::ssl::context> {
        ERR_clear_error();
        if (why) *why = std::move(reason);
        return nullptr;
    };
    auto cert_name = cert.filename().string();
    auto key_name = key.filename().string();
    auto missing = [](const std::filesystem::path& file) {
        std::error_code ec;
        return !std::filesystem::exists(file, ec) && !ec;
    };
    auto cert_pem = read_whole(cert);
    if (!cert_pem) return unusable(missing(cert) ? "no " + cert_name : cert_name + " cannot be read");
    auto key_pem = read_whole(key);
    if (!key_pem) return unusable(missing(key) ? "no " + key_name : key_name + " cannot be read");

    std::shared_ptr<boost::asio::ssl::context> context;
    try {
        context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
    } catch (const std::exception& e) {
        return unusable(std::string("no TLS context: ") + e.what());
    }
    SSL_CTX* native = context->native_handle();
    ERR_clear_error();
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(native, tls12_suites) != 1)
        return unusable("no TLS context: TLS 1.2 with its suites not available");
    if (!use_chain(native, *cert_pem)) return unusable(cert_name + " holds no usable certificate chain");
    if (!use_key(native, *key_pem)) {
        // A key that reads but does not fit, or one that does not read (broken, encrypted).
        ERR_clear_error();
        Bio bio = memory_bio(*key_pem);
        EVP_PKEY* read = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr) : nullptr;
        EVP_PKEY_free(read);
        return unusable(read ? key_name + " does not fit " + cert_name
                             : key_name + " holds no usable private key (an encrypted key cannot be used)");
    }
    ERR_clear_error();
    SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION);
    // Every suite offered is strong: the client's order decides (it knows whether it has AES in
    // hardware).
    SSL_CTX_clear_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE);
    SSL_CTX_set_verify(native, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_alpn_select_cb(native, select_protocol, nullptr);
    return context;
}

std::string describe_certificate(const std::filesystem::path& cert, bool* expired) {
    auto pem = read_whole(cert);
    if (!pem) return {};
    Bio bio = memory_bio(*pem);
    if (!bio) return {};
    std::unique_ptr<X509, decltype(&X509_free)> leaf(PEM_read_bio_X509_AUX(bio.get(), nullptr, no_pass_phrase, nullptr),
                                                     X509_free);
    ERR_clear_error();
    if (!leaf) return {};
    std::string text = "subject ";
    Bio out(BIO_new(BIO_s_mem()), BIO_free);
    if (!out) return {};
    // One line, RFC 2253 order (CN first), UTF-8 as it is.
    X509_NAME_print_ex(out.get(), X509_get_subject_name(leaf.get()), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    long size = BIO_get_mem_data(out.get(), &data);
    text.append(data, static_cast<std::size_t>(size));
    std::tm until{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(leaf.get()), &until) == 1) {
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &until);
        text += ", expires ";
        text += stamp;
    }
    bool past = X509_cmp_current_time(X509_get0_notAfter(leaf.get())) < 0;
    if (past) text += ", EXPIRED";
    if (expired) *expired = past;
    return text;
}

std::string describe_serving(const boost::asio::ip::tcp::endpoint& bound, bool https, const std::filesystem::path& cert,
                             std::string_view why) {
    if (!https) return "serving plain HTTP on " + url_of("http", bound) + " (HTTP/1.1, HTTP/2): " + std::string(why);
    auto certificate = describe_certificate(cert);
    return "serving HTTPS on " + url_of("https", bound) + " (HTTP/1.1, HTTP/2), certificate " +
           cert.filename().string() + (certificate.empty() ? "" : " " + certificate);
}

}  // namespace tessaro::http
