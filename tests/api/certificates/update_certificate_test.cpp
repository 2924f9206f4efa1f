// /update_certificate: the chain a TLS host presents (openssl s_server with a leaf and its
// intermediate from a test root) becomes cert.pem when it is trusted, names the host and belongs to
// key.pem; everything else is a 500 with an ERROR line, and the files and the server stay as they were.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "../https_certificates.hpp"
#include "../sandbox_routes.hpp"
#include "../support.hpp"
#include "child_process.hpp"

namespace tessaro::test {
namespace {

// A TLS server on 127.0.0.1 presenting the leaf and the intermediate of `files`.
class TlsPeer {
public:
    explicit TlsPeer(const CertificateFiles& files) : port_(free_port()) {
        const auto second = files.cert.find("-----BEGIN CERTIFICATE-----", 1);
        write_file(dir_.path / "leaf.pem", files.cert.substr(0, second));
        write_file(dir_.path / "intermediate.pem", files.cert.substr(second));
        write_file(dir_.path / "key.pem", files.key);
        process_.emplace(
            std::vector<std::string>{"openssl", "s_server", "-quiet", "-accept", "127.0.0.1:" + std::to_string(port_),
                                     "-cert", (dir_.path / "leaf.pem").string(), "-key",
                                     (dir_.path / "key.pem").string(), "-cert_chain",
                                     (dir_.path / "intermediate.pem").string()},
            dir_.path / "output.txt");
        if (!process_->wait_accepting(port_)) throw std::runtime_error("s_server: " + process_->output());
    }
    unsigned short port() const { return port_; }

private:
    TempDir dir_;
    unsigned short port_;
    std::optional<ChildProcess> process_;
};

// The service trusts the roots in a file of the test (SSL_CERT_FILE), read again at each update.
class UpdateCertificate : public ::testing::Test {
protected:
    void SetUp() override {
        trust(ca.root_pem());
        ::setenv("SSL_CERT_FILE", trusted_roots.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }
    void trust(const std::string& roots) { write_file(trusted_roots, roots); }

    // POST over HTTPS when the service serves it, else over HTTP.
    Reply update(const Service& service, const std::string& body, bool https) const {
        Call call{"POST",
                  (https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(service.port()) +
                      "/update_certificate",
                  body,
                  {},
                  service.token()};
        if (https) call.ca_file = ca.root_file().string();
        return request(call);
    }

    TestCa ca;
    TempDir trust_dir;
    std::filesystem::path trusted_roots = trust_dir.path / "roots.pem";
};

template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string message_of(const std::string& body) {
    const std::string start = R"({"success":false,"message":")";
    const auto end = body.rfind(R"(","data":null})");
    if (!body.starts_with(start) || end == std::string::npos) return "<not a failure answer: " + body + ">";
    return body.substr(start.size(), end - start.size());
}

TEST_F(UpdateCertificate, TakesTheTrustedChainOfTheHostAndServesItAfterTheRestart) {
    // The service has its key but no certificate yet: plain HTTP.
    const auto presented = ca.issue(2002);
    Service service(Service::Options{.files = {{"key.pem", presented.key}}});
    TlsPeer peer(presented);

    // Scheme and host name in any case; a path after the host is ignored; the explicit port is used.
    auto reply = update(
        service, R"({"certificate_url":"HTTPS://LocalHost:)" + std::to_string(peer.port()) + R"(/certs/current"})",
        false);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, success_body("true"));
    EXPECT_EQ(read_file(service.dir() / "cert.pem"), presented.cert) << "leaf, then intermediate, as PEM";
    EXPECT_EQ(read_file(service.dir() / "key.pem"), presented.key);

    EXPECT_TRUE(eventually([&] { return tls_probe(service.port()).value_or(Presented{}).serial == 2002; }))
        << "after the restart the new chain is served";
    EXPECT_TRUE(service.wait_for_log("STARTING SERVER", 2));
    Call version{"GET", "https://localhost:" + std::to_string(service.port()) + "/version"};
    version.token = service.token();
    version.ca_file = ca.root_file().string();
    EXPECT_EQ(request(version).status, 200) << "the chain verifies against the root for localhost";
}

TEST_F(UpdateCertificate, EveryFailureLeavesTheFilesAndTheServerAsTheyWere) {
    const auto served = ca.issue(1001);
    Service service(Service::Options{.files = served.files()});
    ASSERT_EQ(tls_probe(service.port()).value_or(Presented{}).serial, 1001);

    TestCa other_ca;
    TlsPeer foreign_key(ca.issue(3003));  // trusted and for localhost, but not for the service's key
    TlsPeer other_name(ca.issue(3004, KeyForm::pkcs8_ec, "DNS:elsewhere.test"));
    const auto closed_port = std::to_string(free_port());
    const auto at = [](const TlsPeer& peer) { return "localhost:" + std::to_string(peer.port()); };

    struct Case {
        const char* name;
        std::string url;
        std::string message;  // the start of the error text
        bool untrusted = false;
    };
    const std::vector<Case> cases = {
        {"key.pem does not belong to the leaf", at(foreign_key),
         "The certificate does not belong to the private key in key.pem"},
        {"root not trusted", at(foreign_key), at(foreign_key) + ": certificate verify failed: ", true},
        {"host name not in the certificate", at(other_name),
         at(other_name) + ": certificate verify failed: hostname mismatch"},
        {"nothing listens", "https://127.0.0.1:" + closed_port, "127.0.0.1:" + closed_port + ": Connection refused"},
        {"name does not resolve", "https://no..such.host/", "no..such.host:443: could not resolve to any addresses"},
        {"port out of range", "localhost:65536", "Invalid port in certificate_url: localhost:65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trust(c.untrusted ? other_ca.root_pem() : ca.root_pem());
        auto reply = update(service, R"({"certificate_url":")" + c.url + R"("})", true);
        EXPECT_EQ(reply.status, 500) << reply.body;
        const auto message = message_of(reply.body);
        EXPECT_TRUE(message.starts_with(c.message)) << message;
        EXPECT_TRUE(service.wait_for_log("ERROR tessaro::handler::update_certificate: " + message + "\n"))
            << service.log();
    }
    EXPECT_EQ(read_file(service.dir() / "cert.pem"), served.cert);
    EXPECT_EQ(read_file(service.dir() / "key.pem"), served.key);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a restart would have happened by now
    EXPECT_EQ(tls_probe(service.port()).value_or(Presented{}).serial, 1001);
    EXPECT_FALSE(service.wait_for_log("STARTING SERVER", 2, std::chrono::milliseconds(0)));
}

TEST_F(UpdateCertificate, AFailedWriteKeepsTheOldFileAndStartsNoRestart) {
    const auto presented = ca.issue(5005);
    TlsPeer peer(presented);
    const std::string url = R"({"certificate_url":"localhost:)" + std::to_string(peer.port()) + R"("})";
    const struct {
        const char* blocked;  // a directory stands where the service writes
        const char* message;
    } cases[] = {
        {"cert.pem.new", "Cannot write cert.pem.new: Is a directory"},
        {"cert.pem", "Cannot replace cert.pem: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        Service service(Service::Options{.files = {{"key.pem", presented.key}}});
        std::filesystem::create_directory(service.dir() / c.blocked);
        auto reply = update(service, url, false);
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(message_of(reply.body), c.message);
        EXPECT_EQ(read_file(service.dir() / "key.pem"), presented.key);
        EXPECT_FALSE(std::filesystem::is_regular_file(service.dir() / "cert.pem"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a restart would have happened by now
        EXPECT_FALSE(service.wait_for_log("STARTING SERVER", 2, std::chrono::milliseconds(0)));
    }
}

TEST_F(UpdateCertificate, WithoutAUsableKeyNothingIsTaken) {
    const auto presented = ca.issue(6006);
    TlsPeer peer(presented);
    const std::string url = R"({"certificate_url":"localhost:)" + std::to_string(peer.port()) + R"("})";
    const struct {
        const char* name;
        std::optional<std::string> key;
        const char* message;
    } cases[] = {
        {"no key.pem", std::nullopt, "Cannot read key.pem: no such file"},
        {"encrypted key", encrypted_key_pem(presented.key), "key.pem holds no usable private key"},
        {"no key in the file", "not a key", "key.pem holds no usable private key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Service::Options options;
        if (c.key) options.files = {{"key.pem", *c.key}};
        Service service(options);
        auto reply = update(service, url, false);
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(message_of(reply.body), c.message);
        EXPECT_FALSE(std::filesystem::exists(service.dir() / "cert.pem"));
    }
}

// A client that sends GET /version over one kept-alive connection (or HTTP/2 stream after
// stream) until told to stop, as libcurl does: when the server closes the connection after an
// answer, or sends GOAWAY, the next request goes over a new connection.
class SteadyClient {
public:
    // `fresh`: a new connection for every request (the client closes it after the answer).
    SteadyClient(const Service& service, const TestCa& ca, long http_version, bool fresh)
        : url_("https://127.0.0.1:" + std::to_string(service.port()) + "/version"),
          authorization_("Authorization: Bearer " + service.token()),
          ca_file_(ca.root_file().string()),
          http_version_(http_version),
          fresh_(fresh),
          thread_([this] { run(); }) {}
    ~SteadyClient() { finish(); }

    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long answered() const { return answered_; }
    long failed() const { return failed_; }
    long refused() const { return refused_; }
    long connections() const { return connections_; }
    std::string first_failure() const {
        std::lock_guard lock(mutex_);
        return first_failure_;
    }

private:
    static std::size_t ignore(char*, std::size_t size, std::size_t count, void*) { return size * count; }

    void run() {
        CURL* curl = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, authorization_.c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, http_version_);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ignore);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, fresh_ ? 1L : 0L);
        while (!stop_) {
            auto code = curl_easy_perform(curl);
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            long connects = 0;
            curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
            connections_ += connects;
            if (code == CURLE_OK && status == 200) {
                ++answered_;
                continue;
            }
            ++failed_;
            if (code == CURLE_COULDNT_CONNECT) ++refused_;
            std::lock_guard lock(mutex_);
            if (first_failure_.empty())
                first_failure_ = code == CURLE_OK ? "status " + std::to_string(status) : curl_easy_strerror(code);
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }

    std::string url_;
    std::string authorization_;
    std::string ca_file_;
    long http_version_;
    bool fresh_;
    std::atomic<bool> stop_ = false;
    std::atomic<long> answered_ = 0;
    std::atomic<long> failed_ = 0;
    std::atomic<long> refused_ = 0;
    std::atomic<long> connections_ = 0;
    mutable std::mutex mutex_;
    std::string first_failure_;
    std::thread thread_;
};

// The restart after an update hands the listening socket to the new instance; the old one answers
// what its connections have sent and ends them. Clients under steady load see no failure.
TEST_F(UpdateCertificate, TheRestartUnderSteadyLoadFailsNoRequest) {
    const auto served = ca.issue(1001);
    Service service(Service::Options{.files = served.files()});
    ASSERT_EQ(tls_probe(service.port()).value_or(Presented{}).serial, 1001);
    TlsPeer peer(ca.renew(served, 2002));

    // Kept-alive connections see their instance end them; a new connection for every request
    // sees the listening socket change hands.
    const struct {
        const char* name;
        long http_version;
        bool fresh;
    } kinds[] = {
        {"HTTP/1.1 kept alive", CURL_HTTP_VERSION_1_1, false},
        {"HTTP/1.1 kept alive", CURL_HTTP_VERSION_1_1, false},
        {"HTTP/2", CURL_HTTP_VERSION_2TLS, false},
        {"HTTP/2", CURL_HTTP_VERSION_2TLS, false},
        {"HTTP/1.1 new connections", CURL_HTTP_VERSION_1_1, true},
        {"HTTP/2 new connections", CURL_HTTP_VERSION_2TLS, true},
    };
    std::vector<std::unique_ptr<SteadyClient>> clients;
    for (const auto& kind : kinds)
        clients.push_back(std::make_unique<SteadyClient>(service, ca, kind.http_version, kind.fresh));
    ASSERT_TRUE(eventually([&] {
        return std::ranges::all_of(clients, [](const auto& client) { return client->answered() >= 20; });
    })) << "every client has been answered before the update";

    auto reply = update(service, R"({"certificate_url":"localhost:)" + std::to_string(peer.port()) + R"("})", true);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_TRUE(eventually([&] { return tls_probe(service.port()).value_or(Presented{}).serial == 2002; }));
    // The old instance's connections end within a moment of the switch; the clients go on on new ones.
    const auto answered_at_switch = [&] {
        std::vector<long> counts;
        for (const auto& client : clients) counts.push_back(client->answered());
        return counts;
    }();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (auto& client : clients) client->finish();

    for (std::size_t i = 0; i < clients.size(); ++i) {
        const auto& client = *clients[i];
        const char* kind = kinds[i].name;
        std::printf("[ restart  ] %s: %ld answered, %ld failed, %ld refused connections, %ld connections\n", kind,
                    client.answered(), client.failed(), client.refused(), client.connections());
        EXPECT_EQ(client.failed(), 0) << kind << ": " << client.first_failure();
        EXPECT_EQ(client.refused(), 0) << kind;
        EXPECT_GE(client.connections(), 2) << kind << ": the old instance ended the first connection";
        EXPECT_GT(client.answered(), answered_at_switch[i]) << kind << ": answered after the switch";
    }
}

TEST_F(UpdateCertificate, ARequestWithoutUrlIsRefusedBeforeAnyConnection) {
    Service service;
    auto reply = update(service, R"({"url":"localhost"})", false);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(message_of(reply.body), "missing field `certificate_url` at line 1 column 19");
    EXPECT_FALSE(std::filesystem::exists(service.dir() / "cert.pem"));
}

}  // namespace
}  // namespace tessaro::test
