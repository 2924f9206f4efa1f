// /acme against a real ACME server: pebble on loopback, with a throwaway CA for its own listener
// (the service trusts it through SSL_CERT_FILE), validating http-01 challenges on the port of the
// service's challenge server, issuing for localhost; answering over HTTP/2 (lower-case field names)
// or HTTP/1.1 (capitalised ones).
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <thread>

#include "../https_certificates.hpp"
#include "../sandbox_routes.hpp"
#include "../support.hpp"
#include "child_process.hpp"

namespace tessaro::test {
namespace {

template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int count_of(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

std::string message_of(const std::string& body) {
    const std::string start = R"({"success":false,"message":")";
    const auto end = body.rfind(R"(","data":null})");
    if (!body.starts_with(start) || end == std::string::npos) return "<not a failure answer: " + body + ">";
    return body.substr(start.size(), end - start.size());
}

struct PebbleOptions {
    std::string nonce_reject_percent = "0";
    bool http2 = true;  // false: Go's HTTP/2 server is off, pebble answers over HTTP/1.1
};

// pebble on 127.0.0.1, validating http-01 challenges on `challenge_port`.
class Pebble {
public:
    explicit Pebble(unsigned short challenge_port, const PebbleOptions& options = {})
        : port_(free_port()), management_port_(free_port()) {
        if (!in_path("pebble"))
            throw std::runtime_error("pebble is not installed (scripts/install-deps installs the Debian package)");
        ca_.issue(7).write_to(dir_.path);
        write_file(dir_.path / "pebble.json",
                   R"({"pebble":{"listenAddress":"127.0.0.1:)" + std::to_string(port_) +
                       R"(","managementListenAddress":"127.0.0.1:)" + std::to_string(management_port_) +
                       R"(","certificate":")" + (dir_.path / "cert.pem").string() + R"(","privateKey":")" +
                       (dir_.path / "key.pem").string() + R"(","httpPort":)" + std::to_string(challenge_port) +
                       R"(,"tlsPort":)" + std::to_string(free_port()) +
                       R"(,"ocspResponderURL":"","externalAccountBindingRequired":false}})");
        std::vector<std::string> environment{
            "PEBBLE_VA_NOSLEEP=1", "PEBBLE_WFE_NONCEREJECT=" + options.nonce_reject_percent, "PEBBLE_AUTHZREUSE=0"};
        if (!options.http2) environment.push_back("GODEBUG=http2server=0");
        process_.emplace(std::vector<std::string>{"pebble", "-config", (dir_.path / "pebble.json").string()},
                         dir_.path / "pebble.log", environment);
        if (!process_->wait_accepting(port_) || !process_->wait_accepting(management_port_))
            throw std::runtime_error("pebble did not start: " + process_->output());
    }
    std::string directory_url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/dir"; }
    // The roots that pebble's own listener presents a chain to.
    const std::filesystem::path& listener_root() const { return ca_.root_file(); }
    // The root of the chains pebble issues.
    std::string issuing_root() const {
        Call call{"GET", "https://127.0.0.1:" + std::to_string(management_port_) + "/roots/0"};
        call.ca_file = ca_.root_file().string();
        return request(call).body;
    }
    std::string log() const { return process_->output(); }
    // The HTTP version of pebble's answer to a directory request (CURL_HTTP_VERSION_*).
    long http_version() const {
        Call call{"GET", directory_url()};
        call.ca_file = ca_.root_file().string();
        return request(call).http_version;
    }

private:
    TestCa ca_;
    TempDir dir_;
    unsigned short port_, management_port_;
    std::optional<ChildProcess> process_;
};

// The service's settings for the pebble of the test; the service trusts pebble's listener.
std::string acme_members(const Pebble& pebble, unsigned short challenge_port) {
    return R"("acme_directory_url":")" + pebble.directory_url() + R"(","acme_challenge_port":")" +
           std::to_string(challenge_port) + R"(")";
}

class Acme : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }
    void trust(const Pebble& pebble) { ::setenv("SSL_CERT_FILE", pebble.listener_root().c_str(), 1); }

    // POST /acme over HTTPS when `ca_file` is given, else over HTTP.
    static Reply acme(const Service& service, const std::string& body, const std::string& ca_file = {}) {
        Call call{
            "POST",
            (ca_file.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(service.port()) + "/acme",
            body,
            {},
            service.token()};
        call.ca_file = ca_file;
        call.timeout_ms = 180000;
        return request(call);
    }
};

bool listening(unsigned short port) {
    int s = connect_loopback(port);
    if (s < 0) return false;
    ::close(s);
    return true;
}

struct Protocol {
    const char* name;
    bool http2;
    long http_version;  // CURLINFO_HTTP_VERSION
    friend void PrintTo(const Protocol& protocol, std::ostream* out) { *out << protocol.name; }
};

const Protocol protocols[] = {
    {"H2", true, CURL_HTTP_VERSION_2_0},
    {"Http1", false, CURL_HTTP_VERSION_1_1},
};

class AcmeEveryProtocol : public Acme, public ::testing::WithParamInterface<Protocol> {};

TEST_P(AcmeEveryProtocol, IssuesACertificateForTheDomainAndServesItAfterTheRestart) {
    const auto challenge_port = free_port();
    Pebble pebble(challenge_port, {.http2 = GetParam().http2});
    ASSERT_EQ(pebble.http_version(), GetParam().http_version) << "pebble answers over the protocol of the case";
    trust(pebble);
    Service service(Service::Options{.config_members = acme_members(pebble, challenge_port)});

    auto reply = acme(service, R"({"domain":"localhost"})");
    ASSERT_EQ(reply.status, 200) << reply.body << "\n" << service.log();
    EXPECT_EQ(reply.body, success_body("true"));

    const auto cert = read_file(service.dir() / "cert.pem");
    EXPECT_GE(count_of(cert, "-----BEGIN CERTIFICATE-----"), 2) << "the certificate and its intermediate";
    const auto key = read_file(service.dir() / "key.pem");
    EXPECT_TRUE(key.starts_with("-----BEGIN PRIVATE KEY-----\n")) << "unencrypted PKCS #8";
    // (The Windows program restricts the key by an ACL, which Wine keeps to itself.)
    struct stat key_stat {};
    ASSERT_EQ(::stat((service.dir() / "key.pem").c_str(), &key_stat), 0);
    if (!windows_program()) {
        EXPECT_EQ(key_stat.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(service.dir() / "acme-challenges")) << "challenge files removed";
    EXPECT_FALSE(listening(challenge_port)) << "the challenge server has stopped";
    EXPECT_TRUE(service.wait_for_log(" INFO tessaro::acme: Start ACME client"));
    EXPECT_TRUE(service.wait_for_log(" INFO tessaro::acme: Certificate generated"));

    // After the restart the service answers HTTPS with a chain that verifies against pebble's root.
    TempDir roots;
    write_file(roots.path / "pebble-root.pem", pebble.issuing_root());
    Call version{"GET", "https://localhost:" + std::to_string(service.port()) + "/version"};
    version.token = service.token();
    version.ca_file = (roots.path / "pebble-root.pem").string();
    EXPECT_TRUE(eventually([&] { return request(version).status == 200; })) << service.log();
    EXPECT_TRUE(service.wait_for_log("STARTING SERVER", 2));
}

INSTANTIATE_TEST_SUITE_P(Acme, AcmeEveryProtocol, ::testing::ValuesIn(protocols),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Acme, EveryFailureLeavesTheFilesAndStartsNoRestart) {
    const auto challenge_port = free_port();
    const auto unused_port = free_port();
    Pebble pebble(unused_port);  // pebble looks for the challenges where nothing serves them
    trust(pebble);
    TestCa ca;
    const auto served = ca.issue(1001);
    Service service(Service::Options{.config_members = acme_members(pebble, challenge_port), .files = served.files()});
    const auto ca_file = ca.root_file().string();

    // The challenge port taken by another program.
    int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(challenge_port);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    auto busy = acme(service, R"({"domain":"localhost"})", ca_file);
    EXPECT_EQ(busy.status, 500);
    EXPECT_EQ(message_of(busy.body), "Cannot listen on 0.0.0.0:" + std::to_string(challenge_port) +
                                         " for the ACME challenges: Address already in use");
    EXPECT_EQ(count_of(pebble.log(), "/sign-me-up"), 0) << "no ACME traffic";
    ::close(blocker);

    const struct {
        const char* name;
        std::string body;
        long status;
        std::string message;  // the start of the error text
    } cases[] = {
        {"no domain", R"({"name":"localhost"})", 400, "missing field `domain` at line 1 column 20"},
        {"challenge not reachable", R"({"domain":"localhost"})", 500, "urn:ietf:params:acme:error:connection: "},
        {"identifier refused", R"({"domain":"not a domain"})", 500, "urn:ietf:params:acme:error:malformed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = acme(service, c.body, ca_file);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_TRUE(message_of(reply.body).starts_with(c.message)) << message_of(reply.body);
        EXPECT_FALSE(listening(challenge_port)) << "no challenge server left listening";
    }
    EXPECT_EQ(read_file(service.dir() / "cert.pem"), served.cert);
    EXPECT_EQ(read_file(service.dir() / "key.pem"), served.key);
    EXPECT_TRUE(std::filesystem::is_empty(service.dir() / "acme-challenges"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a restart would have happened by now
    EXPECT_FALSE(service.wait_for_log("STARTING SERVER", 2, std::chrono::milliseconds(0)));
    EXPECT_EQ(tls_probe(service.port()).value_or(Presented{}).serial, 1001);
}

TEST_F(Acme, AnIssuedCertificateThatCannotBeWrittenLeavesTheOldPair) {
    const auto challenge_port = free_port();
    Pebble pebble(challenge_port);
    trust(pebble);
    TestCa ca;
    const auto served = ca.issue(1001);
    Service service(Service::Options{.config_members = acme_members(pebble, challenge_port), .files = served.files()});
    // cert.pem.new can be written, key.pem.new cannot.
    std::filesystem::create_directories(service.dir() / "key.pem.new" / "inside");
    auto reply = acme(service, R"({"domain":"localhost"})", ca.root_file().string());
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(message_of(reply.body), "Cannot write key.pem.new: Is a directory");
    EXPECT_EQ(read_file(service.dir() / "cert.pem"), served.cert);
    EXPECT_EQ(read_file(service.dir() / "key.pem"), served.key);
    EXPECT_FALSE(std::filesystem::exists(service.dir() / "cert.pem.new"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a restart would have happened by now
    EXPECT_FALSE(service.wait_for_log("STARTING SERVER", 2, std::chrono::milliseconds(0)));
    EXPECT_EQ(tls_probe(service.port()).value_or(Presented{}).serial, 1001);
}

TEST_F(Acme, ARejectedNonceIsRetriedOnceWithTheFreshNonce) {
    const auto challenge_port = free_port();
    Pebble pebble(challenge_port, {.nonce_reject_percent = "100"});  // every nonce is refused
    trust(pebble);
    Service service(Service::Options{.config_members = acme_members(pebble, challenge_port)});
    auto reply = acme(service, R"({"domain":"localhost"})");
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(message_of(reply.body).starts_with("urn:ietf:params:acme:error:badNonce: ")) << reply.body;
    EXPECT_EQ(count_of(pebble.log(), "POST /sign-me-up"), 2) << pebble.log();
    EXPECT_FALSE(std::filesystem::exists(service.dir() / "cert.pem"));
}

TEST_F(Acme, OfTwoIssuancesAtOnceTheSecondFindsThePortBusyAndTheFirstCompletes) {
    const auto challenge_port = free_port();
    Pebble pebble(challenge_port);
    trust(pebble);
    Service service(Service::Options{.config_members = acme_members(pebble, challenge_port)});
    auto first = std::async(std::launch::async, [&] { return acme(service, R"({"domain":"localhost"})"); });
    auto second = std::async(std::launch::async, [&] { return acme(service, R"({"domain":"localhost"})"); });
    std::vector<Reply> replies{first.get(), second.get()};
    std::ranges::sort(replies, {}, &Reply::status);
    EXPECT_EQ(replies[0].status, 200) << replies[0].body;
    EXPECT_EQ(replies[1].status, 500);
    EXPECT_EQ(message_of(replies[1].body), "Cannot listen on 0.0.0.0:" + std::to_string(challenge_port) +
                                               " for the ACME challenges: Address already in use");
    EXPECT_GE(count_of(read_file(service.dir() / "cert.pem"), "-----BEGIN CERTIFICATE-----"), 2);
}

}  // namespace
}  // namespace tessaro::test
