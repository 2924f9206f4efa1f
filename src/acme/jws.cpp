#include "acme/jws.hpp"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "json/json.hpp"

namespace tessaro::acme {
namespace {

std::string openssl_error(std::string_view what) {
    std::string text(what);
    if (unsigned long error = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(error, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

// A big number as exactly 32 bytes, big-endian, padded with zeros in front.
std::optional<std::string> coordinate(const BIGNUM* number) {
    std::string bytes(32, '\0');
    if (BN_bn2binpad(number, reinterpret_cast<unsigned char*>(bytes.data()), 32) != 32) return std::nullopt;
    return bytes;
}

struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};

}  // namespace

std::string base64url(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        text += alphabet[v >> 18 & 63];
        text += alphabet[v >> 12 & 63];
        text += alphabet[v >> 6 & 63];
        text += alphabet[v & 63];
    }
    if (bytes.size() - i == 1) {
        const unsigned v = byte(i) << 16;
        text += alphabet[v >> 18 & 63];
        text += alphabet[v >> 12 & 63];
    } else if (bytes.size() - i == 2) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8;
        text += alphabet[v >> 18 & 63];
        text += alphabet[v >> 12 & 63];
        text += alphabet[v >> 6 & 63];
    }
    return text;
}

Result<Key> new_p256_key() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) return internal(openssl_error("Cannot generate a P-256 key"));
    return key;
}

Result<std::string> jwk_of(EVP_PKEY* key) {
    BIGNUM* x = nullptr;
    BIGNUM* y = nullptr;
    const bool got = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1 &&
                     EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_Y, &y) == 1;
    std::unique_ptr<BIGNUM, BnFree> x_owner(x), y_owner(y);
    if (!got) return internal(openssl_error("Cannot read the public key"));
    auto x_bytes = coordinate(x);
    auto y_bytes = coordinate(y);
    if (!x_bytes || !y_bytes) return internal("The public key is not a P-256 key");
    return R"({"crv":"P-256","kty":"EC","x":")" + base64url(*x_bytes) + R"(","y":")" + base64url(*y_bytes) + R"("})";
}

std::string thumbprint(std::string_view canonical_jwk) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(canonical_jwk.data()), canonical_jwk.size(), digest);
    return base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string key_authorization(std::string_view token, std::string_view thumbprint) {
    return std::string(token) + "." + std::string(thumbprint);
}

Result<std::string> es256_from_der(std::string_view der) {
    const auto* data = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(
        d2i_ECDSA_SIG(nullptr, &data, static_cast<long>(der.size())), ECDSA_SIG_free);
    if (!signature) return internal(openssl_error("Unusable ECDSA signature"));
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(signature.get(), &r, &s);
    auto r_bytes = coordinate(r);
    auto s_bytes = coordinate(s);
    if (!r_bytes || !s_bytes) return internal("Unusable ECDSA signature");
    return *r_bytes + *s_bytes;
}

Result<std::string> sign(EVP_PKEY* key, std::string_view jwk, std::string_view kid, std::string_view nonce,
                         std::string_view url, std::string_view payload) {
    std::string header = R"({"alg":"ES256",)";
    if (kid.empty()) {
        header += R"("jwk":)";
        header += jwk;
    } else {
        header += R"("kid":)";
        json::encode(header, kid);
    }
    header += R"(,"nonce":)";
    json::encode(header, nonce);
    header += R"(,"url":)";
    json::encode(header, url);
    header += '}';
    const std::string protected_part = base64url(header);
    const std::string payload_part = base64url(payload);
    const std::string signing_input = protected_part + "." + payload_part;

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(signing_input.data()),
                       signing_input.size()) != 1)
        return internal(openssl_error("Cannot sign the ACME request"));
    std::string der(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &length,
                       reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size()) != 1)
        return internal(openssl_error("Cannot sign the ACME request"));
    der.resize(length);
    ASSIGN_OR_RETURN(auto signature, es256_from_der(der));
    return R"({"protected":")" + protected_part + R"(","payload":")" + payload_part + R"(","signature":")" +
           base64url(signature) + R"("})";
}

Result<std::string> pkcs8_pem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return internal(openssl_error("Cannot write the private key"));
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

Result<std::string> csr_der(EVP_PKEY* key, const std::string& domain) {
    std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> request(X509_REQ_new(), X509_REQ_free);
    if (!request) return internal(openssl_error("Cannot make the certificate signing request"));
    X509_REQ_set_version(request.get(), 0);
    X509_NAME* name = X509_REQ_get_subject_name(request.get());
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(domain.c_str()),
                                   -1, -1, 0) != 1)
        return internal(openssl_error("Cannot use the domain " + domain + " in a certificate signing request"));
    X509_REQ_set_pubkey(request.get(), key);
    std::unique_ptr<STACK_OF(X509_EXTENSION), void (*)(STACK_OF(X509_EXTENSION)*)> extensions(
        sk_X509_EXTENSION_new_null(),
        [](STACK_OF(X509_EXTENSION) * s) { sk_X509_EXTENSION_pop_free(s, X509_EXTENSION_free); });
    // subjectAltName DNS:domain, built as a value (not parsed from a text the domain could extend).
    GENERAL_NAMES* names = sk_GENERAL_NAME_new_null();
    GENERAL_NAME* dns = GENERAL_NAME_new();
    ASN1_IA5STRING* text = ASN1_IA5STRING_new();
    X509_EXTENSION* san = nullptr;
    if (names && dns && text && ASN1_STRING_set(text, domain.data(), static_cast<int>(domain.size())) == 1) {
        GENERAL_NAME_set0_value(dns, GEN_DNS, text);
        text = nullptr;
        if (sk_GENERAL_NAME_push(names, dns) > 0) {
            dns = nullptr;
            san = X509V3_EXT_i2d(NID_subject_alt_name, 0, names);
        }
    }
    ASN1_IA5STRING_free(text);
    GENERAL_NAME_free(dns);
    GENERAL_NAMES_free(names);
    if (!san || !extensions || sk_X509_EXTENSION_push(extensions.get(), san) == 0 ||
        X509_REQ_add_extensions(request.get(), extensions.get()) != 1 ||
        X509_REQ_sign(request.get(), key, EVP_sha256()) == 0)
        return internal(openssl_error("Cannot make the certificate signing request for " + domain));
    unsigned char* der = nullptr;
    const int length = i2d_X509_REQ(request.get(), &der);
    if (length <= 0) return internal(openssl_error("Cannot make the certificate signing request"));
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

}  // namespace tessaro::acme
