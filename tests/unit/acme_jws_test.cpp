// The ACME signing pieces: base64url, the JWK and its thumbprint, ES256 signatures in JWS form,
// key authorizations, challenge tokens that may be served, the polling intervals, and the header
// fields read from the authority's answers.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "acme/challenge_server.hpp"
#include "acme/client.hpp"
#include "acme/jws.hpp"
#include "json/json.hpp"

namespace tessaro::acme {
namespace {

std::string from_hex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

std::string from_base64url(std::string_view text) {
    std::string standard(text);
    for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (standard.size() % 4) standard += '=';
    std::string bytes(standard.size(), '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(standard.data()), static_cast<int>(standard.size()));
    bytes.resize(static_cast<std::size_t>(n) - (text.size() % 4 == 2 ? 2 : text.size() % 4 == 3 ? 1 : 0));
    return bytes;
}

// The public P-256 example key of RFC 7515 appendix A.3 (with a private part that does not matter here).
Key example_key() {
    const std::string x = "7fcdce2770f6c45d4183cbee6fdb4b7b580733357be9ef13bacf6e3c7bd15445";
    const std::string y = "c7f144cd1bbd9b7e872cdfedb9eeb9f4b3695d6ea90b24ad8a4623288588e5ad";
    const std::string point = from_hex("04" + x + y);
    BIGNUM* d = nullptr;
    BN_hex2bn(&d, "8e9b109e719098bf980487df1f5d77e9c2f1de52352f503d37320e1e0037c1fe");
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "P-256", 0);
    OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_PRIV_KEY, d);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(context);
    EVP_PKEY_fromdata(context, &key, EVP_PKEY_KEYPAIR, params);
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(d);
    return Key(key);
}

TEST(AcmeJws, Base64urlHasNoPaddingAndTheUrlAlphabet) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"fooba", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "-_-_"},
        {std::string("\0\0", 2), "AAA"},
    };
    for (const auto& c : cases) EXPECT_EQ(base64url(c.bytes), c.text) << c.text;
}

TEST(AcmeJws, JwkIsCanonicalAndItsThumbprintFollowsRfc7638) {
    auto key = example_key();
    ASSERT_TRUE(key);
    auto jwk = jwk_of(key.get());
    ASSERT_TRUE(jwk) << jwk.error().text;
    EXPECT_EQ(*jwk, R"({"crv":"P-256","kty":"EC","x":"f83OJ3D2xF1Bg8vub9tLe1gHMzV76e8Tus9uPHvRVEU",)"
                    R"("y":"x_FEzRu9m36HLN_tue659LNpXW6pCyStikYjKIWI5a0"})");
    EXPECT_EQ(thumbprint(*jwk), "oKIywvGUpTVTyxMQ3bwIIeQUudfr_CkLMjCE19ECD-U");
    EXPECT_EQ(key_authorization("tok_en-1", "oKIy"), "tok_en-1.oKIy");
}

TEST(AcmeJws, CoordinatesWithLeadingZerosKeepTheirLength) {
    // A coordinate below 2^248 is still written as 32 bytes (43 characters).
    for (int i = 0; i < 200; ++i) {
        auto key = new_p256_key();
        ASSERT_TRUE(key);
        auto jwk = jwk_of(key->get());
        ASSERT_TRUE(jwk);
        EXPECT_EQ(jwk->size(), std::string(R"({"crv":"P-256","kty":"EC","x":"","y":""})").size() + 2 * 43);
    }
}

struct Flattened {
    std::string protected_;
    std::string payload;
    std::string signature;
};
TESSARO_RECORD_AS(Flattened, "Flattened", (protected_, payload, signature))

struct Header {
    std::string alg;
    std::optional<std::string> kid;
    std::optional<json::Raw> jwk;
    std::string nonce;
    std::string url;
};
TESSARO_RECORD(Header, (alg, kid, jwk, nonce, url))

// Verifies an ES256 JWS signature (R || S) over the signing input with the key.
bool verifies(EVP_PKEY* key, const Flattened& jws) {
    const std::string signature = from_base64url(jws.signature);
    if (signature.size() != 64) return false;
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(reinterpret_cast<const unsigned char*>(signature.data()), 32, nullptr),
                   BN_bin2bn(reinterpret_cast<const unsigned char*>(signature.data()) + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int der_length = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    const std::string input = jws.protected_ + "." + jws.payload;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(context, der, static_cast<std::size_t>(der_length),
                                     reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    EVP_MD_CTX_free(context);
    OPENSSL_free(der);
    return ok;
}

TEST(AcmeJws, SignedRequestsCarryTheKeyOrTheAccountAndVerify) {
    auto key = std::move(new_p256_key().value());
    const std::string jwk = *jwk_of(key.get());
    for (const bool with_kid : {false, true}) {
        SCOPED_TRACE(with_kid ? "kid" : "jwk");
        const std::string kid = with_kid ? "https://ca/acct/1" : "";
        for (const std::string payload : {R"({"termsOfServiceAgreed":true})", ""}) {
            auto signed_text = sign(key.get(), jwk, kid, "n0nce", "https://ca/new-acct", payload);
            ASSERT_TRUE(signed_text) << signed_text.error().text;
            auto jws = json::decode<Flattened>(*signed_text);
            ASSERT_TRUE(jws) << jws.error();
            EXPECT_EQ(from_base64url(jws->payload), payload);
            EXPECT_EQ(jws->payload.empty(), payload.empty()) << "POST-as-GET has an empty payload";
            auto header = json::decode<Header>(from_base64url(jws->protected_));
            ASSERT_TRUE(header) << header.error();
            EXPECT_EQ(header->alg, "ES256");
            EXPECT_EQ(header->nonce, "n0nce");
            EXPECT_EQ(header->url, "https://ca/new-acct");
            if (with_kid) {
                EXPECT_EQ(header->kid, kid);
                EXPECT_FALSE(header->jwk);
            } else {
                EXPECT_FALSE(header->kid);
                ASSERT_TRUE(header->jwk);
                EXPECT_EQ(header->jwk->text, jwk);
            }
            EXPECT_TRUE(verifies(key.get(), *jws));
            auto tampered = *jws;
            tampered.payload = base64url("{}");
            EXPECT_FALSE(verifies(key.get(), tampered));
        }
    }
}

TEST(AcmeJws, SigningRequestNamesTheDomainOnly) {
    auto key = new_p256_key();
    auto der = csr_der(key->get(), "example.org,DNS:evil.test");
    ASSERT_TRUE(der) << der.error().text;
    const auto* data = reinterpret_cast<const unsigned char*>(der->data());
    X509_REQ* request = d2i_X509_REQ(nullptr, &data, static_cast<long>(der->size()));
    ASSERT_TRUE(request);
    EXPECT_EQ(X509_REQ_verify(request, key->get()), 1);
    STACK_OF(X509_EXTENSION)* extensions = X509_REQ_get_extensions(request);
    auto* names = static_cast<GENERAL_NAMES*>(X509V3_get_d2i(extensions, NID_subject_alt_name, nullptr, nullptr));
    ASSERT_TRUE(names);
    ASSERT_EQ(sk_GENERAL_NAME_num(names), 1) << "a comma in the domain adds no name";
    int type = 0;
    auto* value = static_cast<ASN1_IA5STRING*>(GENERAL_NAME_get0_value(sk_GENERAL_NAME_value(names, 0), &type));
    EXPECT_EQ(type, GEN_DNS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value)),
              "example.org,DNS:evil.test");
    GENERAL_NAMES_free(names);
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    X509_REQ_free(request);
}

TEST(AcmeChallengeServer, OnlyBase64urlTokensUnderTheChallengePathAreServed) {
    const struct {
        const char* target;
        const char* token;
    } cases[] = {
        {"/.well-known/acme-challenge/LoqXcYV8q5ONbJQxbmR7SCTNo3tiAXDfowyjxAjEuX0",
         "LoqXcYV8q5ONbJQxbmR7SCTNo3tiAXDfowyjxAjEuX0"},
        {"/.well-known/acme-challenge/a-b_c", "a-b_c"},
        {"/.well-known/acme-challenge/", ""},
        {"/.well-known/acme-challenge/..", ""},
        {"/.well-known/acme-challenge/../config.json", ""},
        {"/.well-known/acme-challenge/a/b", ""},
        {"/.well-known/acme-challenge/a%2Fb", ""},
        {"/.well-known/acme-challenge/abc?x=1", ""},
        {"/.well-known/acme-challenge/ab.c", ""},
        {"/.well-known/acme-challengeabc", ""},
        {"/acme-challenge/abc", ""},
        {"http://host/.well-known/acme-challenge/abc", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(challenge_token_of(c.target), c.token) << c.target;
}

TEST(AcmePolling, IntervalsHonourRetryAfterWithinBounds) {
    using std::chrono::seconds;
    const struct {
        std::optional<std::string> retry_after;
        int attempt;
        seconds delay;
    } cases[] = {
        {std::nullopt, 0, seconds(1)}, {std::nullopt, 1, seconds(2)},
        {std::nullopt, 4, seconds(5)}, {std::nullopt, 40, seconds(5)},
        {"3", 0, seconds(3)},          {"0", 3, seconds(1)},
        {"120", 0, seconds(30)},       {"Wed, 21 Oct 2015 07:28:00 GMT", 0, seconds(1)},
        {"-5", 2, seconds(3)},         {"", 1, seconds(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retry_after.value_or("none") + " at " + std::to_string(c.attempt));
        EXPECT_EQ(poll_delay(c.retry_after, c.attempt), c.delay);
    }
}

TEST(AcmeHeaders, FieldNamesMatchInAnyCase) {
    const struct {
        const char* name;
        std::vector<std::string> lines;  // as libcurl passes them on
        std::string nonce;
        std::string location;
        std::optional<std::string> retry_after;
    } cases[] = {
        {"lower case (HTTP/2)",
         {"HTTP/2 201\r\n", "replay-nonce: n-1\r\n", "location: https://ca/acct/1\r\n", "retry-after: 3\r\n", "\r\n"},
         "n-1",
         "https://ca/acct/1",
         "3"},
        {"capitalised (HTTP/1.1)",
         {"HTTP/1.1 201 Created\r\n", "Replay-Nonce: n-1\r\n", "Location: https://ca/acct/1\r\n", "Retry-After: 3\r\n",
          "\r\n"},
         "n-1",
         "https://ca/acct/1",
         "3"},
        {"upper case",
         {"HTTP/1.1 201 Created\r\n", "REPLAY-NONCE:n-1\r\n", "LOCATION:  https://ca/acct/1\r\n", "RETRY-AFTER: 3\r\n"},
         "n-1",
         "https://ca/acct/1",
         "3"},
        {"mixed case",
         {"HTTP/1.1 200 OK\r\n", "rEpLaY-NoNcE: n-1\r\n", "LoCaTiOn:\thttps://ca/acct/1\r\n", "retry-AFTER: 3 \r\n"},
         "n-1",
         "https://ca/acct/1",
         "3"},
        {"a new response starts afresh",
         {"HTTP/1.1 100 Continue\r\n", "Replay-Nonce: old\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "Location: new\r\n"},
         "",
         "new",
         std::nullopt},
        {"other fields",
         {"HTTP/1.1 200 OK\r\n", "X-Replay-Nonce: no\r\n", "Content-Location: no\r\n", "Replay: no\r\n"},
         "",
         "",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client::Reply reply;
        for (const auto& line : c.lines) take_header_line(reply, line);
        EXPECT_EQ(reply.nonce, c.nonce);
        EXPECT_EQ(reply.location, c.location);
        EXPECT_EQ(reply.retry_after, c.retry_after);
    }
}

TEST(AcmeProblem, TextNamesTypeAndDetail) {
    EXPECT_EQ(problem_text(Problem{"urn:ietf:params:acme:error:connection", "127.0.0.1: Connection refused"}),
              "urn:ietf:params:acme:error:connection: 127.0.0.1: Connection refused");
    auto decoded = json::decode<Problem>(
        R"({"type":"urn:ietf:params:acme:error:malformed","detail":"bad","status":400,"subproblems":[{"x":1}]})");
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(problem_text(*decoded), "urn:ietf:params:acme:error:malformed: bad");
}

}  // namespace
}  // namespace tessaro::acme
