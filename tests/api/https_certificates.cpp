#include "https_certificates.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "support.hpp"

namespace tessaro::test {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key ec_key() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("EC key generation failed");
    return key;
}

Key rsa_key() {
    Key key(EVP_RSA_gen(2048));
    if (!key) throw std::runtime_error("RSA key generation failed");
    return key;
}

void add_extension(X509* cert, X509V3_CTX* context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
    if (!extension || X509_add_ext(cert, extension, -1) != 1) throw std::runtime_error("extension failed");
    X509_EXTENSION_free(extension);
}

// A certificate for `key`, signed by `issuer` with `issuer_key` (self-signed when issuer is null).
Cert make_cert(EVP_PKEY* key, const char* common_name, long serial, X509* issuer, EVP_PKEY* issuer_key, bool authority,
               const char* names = "DNS:localhost,IP:127.0.0.1") {
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    add_extension(cert.get(), &context, NID_subject_key_identifier, "hash");
    add_extension(cert.get(), &context, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        add_extension(cert.get(), &context, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_extension(cert.get(), &context, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), &context, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        add_extension(cert.get(), &context, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), &context, NID_subject_alt_name, names);
    }
    if (X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) == 0)
        throw std::runtime_error("signing failed");
    return cert;
}

template <class Write>
std::string pem_of(Write write) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (write(bio) != 1) {
        BIO_free(bio);
        throw std::runtime_error("PEM writing failed");
    }
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return text;
}

std::string cert_pem(X509* cert) {
    return pem_of([&](BIO* bio) { return PEM_write_bio_X509(bio, cert); });
}

std::string key_pem(EVP_PKEY* key, bool traditional) {
    return pem_of([&](BIO* bio) {
        return traditional ? PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                           : PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

}  // namespace

void CertificateFiles::write_to(const std::filesystem::path& dir) const {
    write_file(dir / "cert.pem", cert);
    write_file(dir / "key.pem", key);
}

struct TestCa::Keys {
    Key root_key = ec_key();
    Cert root = make_cert(root_key.get(), "Test Root", 1, nullptr, nullptr, true);
    Key intermediate_key = ec_key();
    Cert intermediate = make_cert(intermediate_key.get(), "Test Intermediate", 2, root.get(), root_key.get(), true);
    TempDir dir;
};

TestCa::TestCa() : keys_(std::make_unique<Keys>()) {
    root_pem_ = cert_pem(keys_->root.get());
    root_file_ = keys_->dir.path / "root.pem";
    write_file(root_file_, root_pem_);
}

TestCa::~TestCa() = default;

CertificateFiles TestCa::issue(long serial, KeyForm form, const char* names) const {
    Key key = form == KeyForm::pkcs1_rsa ? rsa_key() : ec_key();
    return CertificateFiles{chain_pem(key.get(), serial, names), key_pem(key.get(), form != KeyForm::pkcs8_ec)};
}

std::string TestCa::chain_pem(EVP_PKEY* key, long serial, const char* names) const {
    Cert leaf =
        make_cert(key, "localhost", serial, keys_->intermediate.get(), keys_->intermediate_key.get(), false, names);
    return cert_pem(leaf.get()) + cert_pem(keys_->intermediate.get());
}

CertificateFiles TestCa::renew(const CertificateFiles& files, long serial) const {
    BIO* in = BIO_new_mem_buf(files.key.data(), static_cast<int>(files.key.size()));
    Key key(PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr));
    BIO_free(in);
    if (!key) throw std::runtime_error("key not readable");
    return CertificateFiles{chain_pem(key.get(), serial, "DNS:localhost,IP:127.0.0.1"), files.key};
}

std::string unrelated_key_pem() { return key_pem(ec_key().get(), false); }

std::string encrypted_key_pem(const std::string& pem) {
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    Key key(PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr));
    BIO_free(in);
    if (!key) throw std::runtime_error("key not readable");
    static char pass_phrase[] = "secret";
    return pem_of([&](BIO* bio) {
        return PEM_write_bio_PKCS8PrivateKey(bio, key.get(), EVP_aes_256_cbc(), pass_phrase, 6, nullptr, nullptr);
    });
}

namespace {

// A TLS client handshake with 127.0.0.1:`port`: `configure` prepares the connection, `inspect`
// reads it once the handshake has succeeded. False when the handshake fails.
template <class Configure, class Inspect>
bool handshake(unsigned short port, Configure&& configure, Inspect&& inspect) {
    // OpenSSL writes with plain write(): a server that closes first must not end the test process.
    static const bool sigpipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)sigpipe_ignored;
    int s = connect_loopback(port);
    if (s < 0) return false;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, s);
    SSL_set_tlsext_host_name(ssl, "localhost");
    bool done = configure(context, ssl) && SSL_connect(ssl) == 1;
    if (done) {
        inspect(ssl);
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(s);
    return done;
}

}  // namespace

std::optional<Presented> tls_probe(unsigned short port, const std::vector<std::string>& protocols) {
    std::optional<Presented> presented;
    handshake(
        port,
        [&](SSL_CTX*, SSL* ssl) {
            std::string wire;
            for (const auto& protocol : protocols) wire += static_cast<char>(protocol.size()) + protocol;
            return wire.empty() || SSL_set_alpn_protos(ssl, reinterpret_cast<const unsigned char*>(wire.data()),
                                                       static_cast<unsigned>(wire.size())) == 0;
        },
        [&](SSL* ssl) {
            X509* cert = SSL_get1_peer_certificate(ssl);
            if (!cert) return;
            presented = Presented{ASN1_INTEGER_get(X509_get0_serialNumber(cert)), {}};
            X509_free(cert);
            const unsigned char* protocol = nullptr;
            unsigned length = 0;
            SSL_get0_alpn_selected(ssl, &protocol, &length);
            if (protocol) presented->protocol.assign(reinterpret_cast<const char*>(protocol), length);
        });
    return presented;
}

std::optional<std::string> tls_suite(unsigned short port, int version, const std::string& suites) {
    std::optional<std::string> agreed;
    handshake(
        port,
        [&](SSL_CTX* context, SSL* ssl) {
            // Every suite this client library knows is allowed (its own security level is lowered),
            // so that only the server decides.
            SSL_CTX_set_security_level(context, 0);
            SSL_set_security_level(ssl, 0);
            if (SSL_set_min_proto_version(ssl, version) != 1 || SSL_set_max_proto_version(ssl, version) != 1)
                return false;
            return version == TLS1_3_VERSION ? SSL_set_ciphersuites(ssl, suites.c_str()) == 1
                                             : SSL_set_cipher_list(ssl, suites.c_str()) == 1;
        },
        [&](SSL* ssl) { agreed = SSL_CIPHER_get_name(SSL_get_current_cipher(ssl)); });
    return agreed;
}

}  // namespace tessaro::test
