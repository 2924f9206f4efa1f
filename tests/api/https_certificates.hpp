// Certificates for the HTTPS tests, made with OpenSSL: a root, an intermediate, leaves for
// localhost and 127.0.0.1; and a TLS client that reports what a server presents.
#pragma once
#include <openssl/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::test {

// The two files the service reads.
struct CertificateFiles {
    std::string cert;  // cert.pem: the leaf, then the intermediate
    std::string key;   // key.pem

    std::vector<std::pair<std::string, std::string>> files() const { return {{"cert.pem", cert}, {"key.pem", key}}; }
    void write_to(const std::filesystem::path& dir) const;
};

// How key.pem is written.
enum class KeyForm { pkcs8_ec, sec1_ec, pkcs1_rsa };

class TestCa {
public:
    TestCa();
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    // The root certificate in PEM form, for clients to trust.
    const std::string& root_pem() const { return root_pem_; }
    // A file holding root_pem().
    const std::filesystem::path& root_file() const { return root_file_; }

    // A server certificate for localhost and 127.0.0.1 (or the names given in the form of the
    // subjectAltName extension) with this serial number, issued by the intermediate.
    CertificateFiles issue(long serial, KeyForm form = KeyForm::pkcs8_ec,
                           const char* names = "DNS:localhost,IP:127.0.0.1") const;

    // A new certificate (this serial number, for localhost and 127.0.0.1) for the key of `files`.
    CertificateFiles renew(const CertificateFiles& files, long serial) const;

private:
    // The leaf for `key`, then the intermediate.
    std::string chain_pem(EVP_PKEY* key, long serial, const char* names) const;

    struct Keys;
    std::unique_ptr<Keys> keys_;
    std::string root_pem_;
    std::filesystem::path root_file_;
};

// A private key that belongs to no certificate (PKCS #8).
std::string unrelated_key_pem();

// The same key, encrypted with a pass phrase (PKCS #8, AES-256).
std::string encrypted_key_pem(const std::string& key_pem);

// What a TLS server on 127.0.0.1:`port` presents to a client offering `protocols` by ALPN
// (none when empty); nothing when the handshake fails.
struct Presented {
    long serial = 0;
    std::string protocol;  // the application protocol the server selected; empty: none
};
std::optional<Presented> tls_probe(unsigned short port, const std::vector<std::string>& protocols = {});

// The suite a TLS server on 127.0.0.1:`port` agrees on with a client that speaks only protocol
// `version` (TLS1_2_VERSION, TLS1_3_VERSION) and offers only `suites`, in its order of preference
// (an OpenSSL cipher list for TLS 1.2, a list of suites for TLS 1.3); nothing when the handshake
// fails.
std::optional<std::string> tls_suite(unsigned short port, int version, const std::string& suites);

}  // namespace tessaro::test
