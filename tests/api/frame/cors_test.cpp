// Browser apps on other origins, by choice: without cors_origins the service answers no CORS
// header and OPTIONS is another method (405); with it, a listed origin's preflight is answered
// for the route's methods and every answer to it names that origin (never "*"), over HTTP/1.1
// and HTTP/2; an origin not listed gets nothing of that.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "../support.hpp"

namespace tessaro::test {
namespace {

constexpr const char* listed = "https://app.example.org";
constexpr const char* unlisted = "https://other.example.org";

Reply call(const Service& service, std::string method, std::string_view path, std::vector<std::string> headers,
           std::optional<std::string> token = std::nullopt, long version = CURL_HTTP_VERSION_1_1) {
    Call c{.method = std::move(method), .url = service.url(path), .headers = std::move(headers)};
    c.token = std::move(token);
    c.http_version = version;
    if (c.method == "POST") c.body = "1";
    return request(c);
}

TEST(Cors, WithoutOriginsThereIsNoCorsLayer) {
    Service service;
    auto preflight = call(service, "OPTIONS", "/get_user",
                          {std::string("Origin: ") + listed, "Access-Control-Request-Method: POST"});
    EXPECT_EQ(preflight.status, 405);
    EXPECT_EQ(preflight.header("allow"), "POST");
    auto answer = call(service, "POST", "/get_user", {std::string("Origin: ") + listed}, service.token());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("access-control-allow-origin"), "");
}

TEST(Cors, ListedOriginsOnlyAreNamedAndTheirPreflightsAnswered) {
    Service service(Service::Options{.config_members = std::string(R"("cors_origins":[")") + listed +
                                                       R"(","http://127.0.0.1:5173"])"});
    for (long version : {CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE}) {
        SCOPED_TRACE(version);
        const std::string origin_listed = std::string("Origin: ") + listed;
        auto preflight = call(service, "OPTIONS", "/get_user",
                              {origin_listed, "Access-Control-Request-Method: POST",
                               "Access-Control-Request-Headers: authorization,content-type"},
                              std::nullopt, version);
        EXPECT_EQ(preflight.status, 200);
        EXPECT_EQ(preflight.body, "");
        EXPECT_EQ(preflight.header("access-control-allow-origin"), listed);
        EXPECT_EQ(preflight.header("access-control-allow-methods"), "POST");
        EXPECT_EQ(preflight.header("access-control-allow-headers"), "Authorization, Content-Type");
        EXPECT_EQ(preflight.header("access-control-max-age"), "600");
        EXPECT_EQ(preflight.header("vary"), "Origin");
        auto get_preflight = call(service, "OPTIONS", "/version", {origin_listed}, std::nullopt, version);
        EXPECT_EQ(get_preflight.header("access-control-allow-methods"), "GET, HEAD");

        // Answers to a listed origin name it, failures included (the app reads their message).
        struct Case {
            const char* name;
            std::optional<std::string> token;
            long status;
        };
        for (const Case& c : {Case{"success", service.token(), 200}, Case{"wrong token", "x", 401},
                              Case{"no token", std::nullopt, 400}}) {
            SCOPED_TRACE(c.name);
            auto answer = call(service, "POST", "/get_user", {origin_listed}, c.token, version);
            EXPECT_EQ(answer.status, c.status);
            EXPECT_EQ(answer.header("access-control-allow-origin"), listed);
        }

        // Another origin: no CORS header, its preflight refused; the answer itself is the same.
        const std::string origin_other = std::string("Origin: ") + unlisted;
        auto refused = call(service, "OPTIONS", "/get_user", {origin_other, "Access-Control-Request-Method: POST"},
                            std::nullopt, version);
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.header("access-control-allow-origin"), "");
        EXPECT_EQ(refused.header("access-control-allow-methods"), "");
        auto other = call(service, "POST", "/get_user", {origin_other}, service.token(), version);
        EXPECT_EQ(other.status, 200);
        EXPECT_EQ(other.header("access-control-allow-origin"), "");
        // Without Origin (not a browser) OPTIONS stays another method.
        EXPECT_EQ(call(service, "OPTIONS", "/get_user", {}, std::nullopt, version).status, 405);
    }
}

}  // namespace
}  // namespace tessaro::test
