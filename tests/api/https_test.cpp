// HTTPS from cert.pem and key.pem: the chain and key forms that are served, the fallback to plain
// HTTP with its warning, protocol negotiation, the suites agreed on, and clients that fail their
// handshake.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http/tls.hpp"
#include "https_certificates.hpp"
#include "in_process_server.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {

const std::string version_body = R"({"success":true,"message":null,"data":"1.14.0"})";
const std::string warning = "WARN tessaro: CURRENTLY ONLY HTTP, NO CERTIFICATE FOUND OR CERTIFICATE IS WRONG";

TestCa& ca() {
    static TestCa instance;
    return instance;
}

Reply get_version(unsigned short port, bool tls, long http_version = 0) {
    Call call;
    call.method = "GET";
    call.url = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + "/version";
    call.token = "test-token";
    call.http_version = http_version;
    if (tls) call.ca_file = ca().root_file().string();
    call.timeout_ms = 10000;
    return request(call);
}

// True when the server ends the connection (rather than the receive timing out).
bool closed_by_server(int s) {
    char buffer[4096];
    for (;;) {
        auto n = ::recv(s, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        if (n < 0) return errno == ECONNRESET;
    }
}

struct KeyCase {
    const char* name;
    KeyForm form;
};

class HttpsKeyForms : public ::testing::TestWithParam<KeyCase> {};

// The chain (leaf and intermediate) is presented whole: a client that trusts only the root accepts it.
TEST_P(HttpsKeyForms, ServesTheChainWithEveryKeyForm) {
    Service service(Service::Options{.sandbox = false, .files = ca().issue(41, GetParam().form).files()});
    auto log = service.log();
    EXPECT_NE(log.find("LISTENING ON PORT " + std::to_string(service.port())), std::string::npos);
    EXPECT_EQ(log.find("CURRENTLY ONLY HTTP"), std::string::npos) << log;
    for (long version : {CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_2TLS}) {
        auto reply = get_version(service.port(), true, version);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, version_body);
    }
    EXPECT_EQ(tls_probe(service.port()).value_or(Presented{}).serial, 41);
    // Plain HTTP is not served beside HTTPS.
    EXPECT_EQ(get_version(service.port(), false).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Https, HttpsKeyForms,
                         ::testing::Values(KeyCase{"Pkcs8Ec", KeyForm::pkcs8_ec}, KeyCase{"Sec1Ec", KeyForm::sec1_ec},
                                           KeyCase{"Pkcs1Rsa", KeyForm::pkcs1_rsa}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FallbackCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
};

class HttpsFallback : public ::testing::TestWithParam<FallbackCase> {};

// Whatever is wrong with the files, the service starts, warns once and serves plain HTTP.
TEST_P(HttpsFallback, ServesPlainHttpWithTheWarning) {
    Service service(Service::Options{.sandbox = false, .files = GetParam().files});
    ASSERT_TRUE(service.wait_for_log("CURRENTLY ONLY HTTP"));
    auto log = service.log();
    auto listening = log.find("INFO tessaro: LISTENING ON PORT " + std::to_string(service.port()));
    auto warned = log.find(warning);
    EXPECT_NE(listening, std::string::npos) << log;
    EXPECT_GT(warned, listening) << log;
    EXPECT_EQ(log.find(warning, warned + 1), std::string::npos) << "one warning";
    for (long version : {CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE}) {
        auto reply = get_version(service.port(), false, version);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, version_body);
    }
    EXPECT_FALSE(tls_probe(service.port()));
}

std::vector<FallbackCase> fallback_cases() {
    auto good = ca().issue(42);
    return {
        {"NoFiles", {}},
        {"CertificateWithoutKey", {{"cert.pem", good.cert}}},
        {"KeyWithoutCertificate", {{"key.pem", good.key}}},
        {"KeyOfAnotherCertificate", {{"cert.pem", good.cert}, {"key.pem", unrelated_key_pem()}}},
        {"CertificateNotPem", {{"cert.pem", "not a certificate\n"}, {"key.pem", good.key}}},
        {"KeyNotPem",
         {{"cert.pem", good.cert}, {"key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"}}},
        {"EncryptedKey", {{"cert.pem", good.cert}, {"key.pem", encrypted_key_pem(good.key)}}},
        {"BrokenIntermediate",
         {{"cert.pem", good.cert.substr(0, good.cert.rfind("-----END")) + "\n"}, {"key.pem", good.key}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Https, HttpsFallback, ::testing::ValuesIn(fallback_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One HTTPS instance in the test process for negotiation and handshake behaviour.
class HttpsConnections : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        ca().issue(43).write_to(dir->path);
        tls = http::load_tls(dir->path / "cert.pem", dir->path / "key.pem");
        ASSERT_TRUE(tls);
        server = new InProcessServer(http::Limits{std::chrono::seconds(1200), 52428800, std::chrono::seconds(1)}, tls,
                                     "test-token");
    }
    static void TearDownTestSuite() {
        delete server;
        delete dir;
        tls.reset();
    }
    static TempDir* dir;
    static std::shared_ptr<boost::asio::ssl::context> tls;
    static InProcessServer* server;
};
TempDir* HttpsConnections::dir = nullptr;
std::shared_ptr<boost::asio::ssl::context> HttpsConnections::tls;
InProcessServer* HttpsConnections::server = nullptr;

TEST_F(HttpsConnections, AlpnPrefersH2AndFallsBackToHttp1) {
    struct Case {
        std::vector<std::string> offered;
        std::string selected;
    };
    const Case cases[] = {
        {{"h2", "http/1.1"}, "h2"}, {{"http/1.1", "h2"}, "h2"},
        {{"http/1.1"}, "http/1.1"}, {{"h2"}, "h2"},
        {{"spdy/3", "h2c"}, ""},    {{}, ""},
    };
    for (const auto& c : cases) {
        auto presented = tls_probe(server->port(), c.offered);
        ASSERT_TRUE(presented) << c.selected;
        EXPECT_EQ(presented->protocol, c.selected);
        EXPECT_EQ(presented->serial, 43);
    }
    // Without a negotiated protocol, HTTP/1.1 is served.
    Call call{"GET", "https://127.0.0.1:" + std::to_string(server->port()) + "/version"};
    call.token = "test-token";
    call.ca_file = ca().root_file().string();
    call.http_version = CURL_HTTP_VERSION_1_1;
    auto reply = request(call);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.http_version, CURL_HTTP_VERSION_1_1);
}

// Garbage instead of a ClientHello, and a client that says nothing: each loses only its own
// connection (the silent one at the handshake time limit), while others are served.
TEST_F(HttpsConnections, FailedHandshakesEndOnlyTheirConnection) {
    int silent = connect_loopback(server->port());
    int garbage = connect_loopback(server->port());
    ASSERT_GE(silent, 0);
    ASSERT_GE(garbage, 0);
    std::string junk = "GET /version HTTP/1.1\r\nHost: x\r\n\r\n";
    junk += std::string(600, '\x16');
    ::send(garbage, junk.data(), junk.size(), MSG_NOSIGNAL);

    auto reply = get_version(server->port(), true, CURL_HTTP_VERSION_2TLS);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.http_version, CURL_HTTP_VERSION_2_0);

    EXPECT_TRUE(closed_by_server(garbage));
    EXPECT_TRUE(closed_by_server(silent));
    ::close(garbage);
    ::close(silent);

    EXPECT_EQ(get_version(server->port(), true, CURL_HTTP_VERSION_1_1).status, 200);
}

// TLS 1.2 agrees only on suites with an ephemeral key exchange (ECDHE) and authenticated
// encryption (AES-GCM, ChaCha20-Poly1305): no CBC, no static RSA key exchange, no DHE; TLS 1.3 on
// its standard suites. Each certificate kind serves its own suites, and the client's order of
// preference decides between them.
TEST(HttpsSuites, OnlyEphemeralKeyExchangeWithAuthenticatedEncryption) {
    enum Served { none, with_ec, with_rsa, with_both };
    struct Case {
        const char* suite;
        Served served;
        int version = TLS1_2_VERSION;
    };
    const Case cases[] = {
        {"ECDHE-ECDSA-AES128-GCM-SHA256", with_ec},
        {"ECDHE-ECDSA-AES256-GCM-SHA384", with_ec},
        {"ECDHE-ECDSA-CHACHA20-POLY1305", with_ec},
        {"ECDHE-RSA-AES128-GCM-SHA256", with_rsa},
        {"ECDHE-RSA-AES256-GCM-SHA384", with_rsa},
        {"ECDHE-RSA-CHACHA20-POLY1305", with_rsa},
        // CBC
        {"ECDHE-ECDSA-AES128-SHA", none},
        {"ECDHE-ECDSA-AES256-SHA384", none},
        {"ECDHE-RSA-AES128-SHA", none},
        {"ECDHE-RSA-AES128-SHA256", none},
        {"ECDHE-RSA-AES256-SHA384", none},
        // static RSA key exchange
        {"AES128-GCM-SHA256", none},
        {"AES256-GCM-SHA384", none},
        {"AES128-SHA", none},
        {"AES256-SHA", none},
        // AEAD outside the profile, finite-field Diffie-Hellman
        {"ECDHE-ECDSA-AES128-CCM", none},
        {"DHE-RSA-AES128-GCM-SHA256", none},
        {"TLS_AES_128_GCM_SHA256", with_both, TLS1_3_VERSION},
        {"TLS_AES_256_GCM_SHA384", with_both, TLS1_3_VERSION},
        {"TLS_CHACHA20_POLY1305_SHA256", with_both, TLS1_3_VERSION},
    };
    for (const KeyForm form : {KeyForm::pkcs8_ec, KeyForm::pkcs1_rsa}) {
        const bool rsa = form == KeyForm::pkcs1_rsa;
        SCOPED_TRACE(rsa ? "RSA certificate" : "EC certificate");
        TempDir dir;
        ca().issue(44, form).write_to(dir.path);
        auto tls = http::load_tls(dir.path / "cert.pem", dir.path / "key.pem");
        ASSERT_TRUE(tls);
        InProcessServer server(http::Limits{}, tls, "test-token");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.suite);
            const bool served = c.served == with_both || c.served == (rsa ? with_rsa : with_ec);
            EXPECT_EQ(tls_suite(server.port(), c.version, c.suite),
                      served ? std::optional<std::string>(c.suite) : std::nullopt);
        }
        const std::string kind = rsa ? "RSA" : "ECDSA";
        const std::string chacha = "ECDHE-" + kind + "-CHACHA20-POLY1305";
        const std::string aes = "ECDHE-" + kind + "-AES256-GCM-SHA384";
        EXPECT_EQ(tls_suite(server.port(), TLS1_2_VERSION, chacha + ":" + aes), chacha);
        EXPECT_EQ(tls_suite(server.port(), TLS1_2_VERSION, aes + ":" + chacha), aes);
        EXPECT_EQ(tls_suite(server.port(), TLS1_3_VERSION, "TLS_CHACHA20_POLY1305_SHA256:TLS_AES_256_GCM_SHA384"),
                  std::string("TLS_CHACHA20_POLY1305_SHA256"));
    }
}

}  // namespace
}  // namespace tessaro::test
