// The signing pieces of ACME (RFC 8555 section 6.2): base64url, the account key as JWK, its
// thumbprint (RFC 7638), the key authorization of a challenge, ES256 signatures and the flattened
// JWS JSON form of a request.
#pragma once
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "error.hpp"

namespace tessaro::acme {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// base64url without padding (RFC 4648 section 5, RFC 7515 section 2).
std::string base64url(std::string_view bytes);

// A new P-256 key.
[[nodiscard]] Result<Key> new_p256_key();

// The public part of a P-256 key as JWK in the canonical form of RFC 7638: members crv, kty, x, y
// in this order, no white space.
[[nodiscard]] Result<std::string> jwk_of(EVP_PKEY* key);

// base64url(SHA-256(jwk)) of a JWK in canonical form.
std::string thumbprint(std::string_view canonical_jwk);

// The key authorization of an http-01 challenge: token "." thumbprint.
std::string key_authorization(std::string_view token, std::string_view thumbprint);

// An ECDSA signature in DER (as OpenSSL makes it) as the 64 bytes R || S that JWS ES256 uses.
[[nodiscard]] Result<std::string> es256_from_der(std::string_view der);

// The flattened JWS JSON serialisation of `payload` (empty: POST-as-GET) signed with ES256 by `key`.
// The protected header names the key by `jwk` when `kid` is empty, else by `kid`.
[[nodiscard]] Result<std::string> sign(EVP_PKEY* key, std::string_view jwk, std::string_view kid,
                                       std::string_view nonce, std::string_view url, std::string_view payload);

// The private key as unencrypted PKCS #8 PEM.
[[nodiscard]] Result<std::string> pkcs8_pem(EVP_PKEY* key);

// A certificate signing request (DER) for `domain` (subject CN and subjectAltName DNS) signed by `key`.
[[nodiscard]] Result<std::string> csr_der(EVP_PKEY* key, const std::string& domain);

}  // namespace tessaro::acme
