// Large files in and out over every protocol, with clients that send and read slowly: the body
// arrives in many pieces with pauses between them (reads that find the socket empty, then wait),
// and the answer fills the socket's buffers while the client does not read (writes that wait for
// room, over TLS resuming a record OpenSSL has begun).
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <random>

#include "../https_certificates.hpp"
#include "../sandbox_routes.hpp"
#include "document_fixture.hpp"

namespace tessaro::test {
namespace {

struct Protocol {
    const char* name;
    bool tls;
    long http_version;
};

TestCa& ca() {
    static TestCa instance;
    return instance;
}

class Transfers : public ::testing::TestWithParam<Protocol> {};

TEST_P(Transfers, SlowClientsUploadAndDownloadLargeFilesWhole) {
    const auto& protocol = GetParam();
    Service::Options options;
    if (protocol.tls) options.files = ca().issue(51).files();
    Service service(options);

    std::string content(10 << 20, '\0');
    std::mt19937 random(7);
    for (auto& byte : content) byte = static_cast<char>(random());
    const std::string scheme = protocol.tls ? "https" : "http";
    auto call_with = [&](std::string_view path, std::string body) {
        Call call{"POST", scheme + "://127.0.0.1:" + std::to_string(service.port()) + std::string(path),
                  std::move(body)};
        call.token = service.token();
        call.http_version = protocol.http_version;
        if (protocol.tls) call.ca_file = ca().root_file().string();
        call.timeout_ms = 60000;
        return call;
    };

    auto upload = call_with("/files/upload", R"({"identifier":"KUN","int_nr":10001,"employee_number":1,)"
                                             R"("filename":"gross.bin","description":"Testdokument","base64":")" +
                                                 to_base64(content) + R"("})");
    upload.max_send_speed = 24 << 20;
    auto uploaded = request(upload);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body.substr(0, 300);
    EXPECT_EQ(uploaded.http_version,
              protocol.http_version == CURL_HTTP_VERSION_1_1 ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2_0);
    const std::string prefix = R"({"success":true,"message":null,"data":)";
    ASSERT_TRUE(uploaded.body.starts_with(prefix)) << uploaded.body;
    std::string number = uploaded.body.substr(prefix.size(), uploaded.body.size() - prefix.size() - 1);

    auto download = call_with("/files/download", number);
    download.max_recv_speed = 16 << 20;
    auto downloaded = request(download);
    ASSERT_EQ(downloaded.status, 200);
    EXPECT_TRUE(downloaded.body == success_body('"' + to_base64(content) + '"')) << downloaded.body.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(EveryProtocol, Transfers,
                         ::testing::Values(Protocol{"Http1", false, CURL_HTTP_VERSION_1_1},
                                           Protocol{"H2c", false, CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE},
                                           Protocol{"HttpsHttp1", true, CURL_HTTP_VERSION_1_1},
                                           Protocol{"H2", true, CURL_HTTP_VERSION_2TLS}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro::test
