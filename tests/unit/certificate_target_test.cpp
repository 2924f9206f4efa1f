// Where /update_certificate connects: host and port from certificate_url.
#include <gtest/gtest.h>

#include "handler/certificates/target_address.hpp"

namespace tessaro::handler {
namespace {

TEST(CertificateTarget, HostAndPortFollowTheUrlRules) {
    const struct {
        const char* url;
        const char* host;
        const char* port;
        bool ip_literal;
    } cases[] = {
        {"example.org", "example.org", "443", false},  // bare host: 443
        {"https://example.org", "example.org", "443", false},
        {"https://example.org/path/x:1", "example.org", "443", false},  // a colon after the host part is no port
        {"https://example.org:8443/path", "example.org", "8443", false},
        {"HTTPS://Example.org:8443/path", "Example.org", "8443", false},  // the scheme in any case
        {"Https://example.org", "example.org", "443", false},
        {"example.org:8443", "example.org", "8443", false},
        {"127.0.0.1", "127.0.0.1", "443", true},
        {"https://127.0.0.1:9443", "127.0.0.1", "9443", true},
        {"[::1]", "::1", "443", true},
        {"https://[::1]:8443/", "::1", "8443", true},
        {"https://[fe80::1%25eth0]:8443", "fe80::1%25eth0", "8443", false},  // not a literal: resolution decides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto target = target_address(c.url);
        ASSERT_TRUE(target) << target.error().text;
        EXPECT_EQ(target->host, c.host);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->ip_literal, c.ip_literal);
    }
}

TEST(CertificateTarget, HostPartWithPortIsWrittenBack) {
    EXPECT_EQ(target_address("https://example.org/x")->host_part(), "example.org:443");
    EXPECT_EQ(target_address("[::1]:8443")->host_part(), "[::1]:8443");
}

TEST(CertificateTarget, UnusableUrlsAreErrors) {
    const struct {
        const char* url;
        const char* text;
    } cases[] = {
        {"", "No host in certificate_url: "},
        {"https://", "No host in certificate_url: "},
        {"https://:8443", "No host in certificate_url: :8443"},
        {"http://example.org", "Invalid port in certificate_url: http://example.org"},  // only https:// is removed
        {"example.org:", "Invalid port in certificate_url: example.org:"},
        {"example.org:0", "Invalid port in certificate_url: example.org:0"},
        {"example.org:65536", "Invalid port in certificate_url: example.org:65536"},
        {"example.org:+443", "Invalid port in certificate_url: example.org:+443"},
        {"example.org:44x", "Invalid port in certificate_url: example.org:44x"},
        {"[::1", "Invalid host in certificate_url: [::1"},
        {"[::1]8443", "Invalid host in certificate_url: [::1]8443"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto target = target_address(c.url);
        ASSERT_FALSE(target);
        EXPECT_EQ(target.error().text, c.text);
        EXPECT_EQ(target.error().status, 500u);
    }
}

}  // namespace
}  // namespace tessaro::handler
