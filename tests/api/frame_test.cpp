// The service frame over real sockets: front steps, router defaults, envelope, service routes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "front_case.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {

// One service for the whole table: the cases do not change any state.
class FrontSteps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!service) service = new Service(Service::Options{.sandbox = false});
    }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }
    static Service* service;
};
Service* FrontSteps::service = nullptr;

TEST_F(FrontSteps, AnswersEachCaseExactly) {
    const std::string unauthorized = R"({"success":false,"message":"Kein gültiger API-Key","data":null})";
    const std::string version = R"({"success":true,"message":null,"data":"1.14.0"})";
    const std::string text = "text/plain; charset=utf-8";
    const std::vector<FrontCase> cases = {
        {"header missing", "POST", "/login", {}, "{}", 400, "`Authorization` header is missing", text},
        {"not bearer",
         "POST",
         "/login",
         {"Authorization: Basic dGVzdA=="},
         "{}",
         400,
         "`Authorization` header must be a bearer token",
         text},
        {"lower-case scheme",
         "POST",
         "/login",
         {"Authorization: bearer test-token"},
         "{}",
         400,
         "`Authorization` header must be a bearer token",
         text},
        {"scheme without blank",
         "POST",
         "/login",
         {"Authorization: Bearertest-token"},
         "{}",
         400,
         "`Authorization` header must be a bearer token",
         text},
        {"non-ASCII value",
         "POST",
         "/login",
         {"Authorization: Bearer t\xc3\xb6ken"},
         "{}",
         400,
         "`Authorization` header contains invalid characters",
         text},
        {"Bearer alone is an empty token", "GET", "/version", {"Authorization: Bearer"}, {}, 401, unauthorized, ""},
        {"two blanks keep the second",
         "GET",
         "/version",
         {"Authorization: Bearer  test-token"},
         {},
         401,
         unauthorized,
         ""},
        {"wrong token", "GET", "/version", {"Authorization: Bearer test-tokeN"}, {}, 401, unauthorized, ""},
        {"token compared before the record",
         "POST",
         "/login",
         {"Authorization: Bearer wrong"},
         "{not json",
         401,
         unauthorized,
         ""},
        {"body not UTF-8",
         "POST",
         "/login",
         {"Authorization: Bearer test-token"},
         "ab\xff",
         400,
         "Request body didn't contain valid UTF-8: invalid utf-8 sequence of 1 bytes from index 2",
         text},
        // The token is compared as soon as the head is complete: without it the body is not read.
        {"token compared before the body is read",
         "POST",
         "/login",
         {"Authorization: Bearer wrong"},
         "ab\xff",
         401,
         unauthorized,
         ""},
        {"missing header answered before the body is read",
         "POST",
         "/login",
         {},
         "ab\xff",
         400,
         "`Authorization` header is missing",
         text},
        {"body cut inside a character",
         "POST",
         "/login",
         {"Authorization: Bearer test-token"},
         "abc\xe2\x82",
         400,
         "Request body didn't contain valid UTF-8: incomplete utf-8 byte sequence from index 3",
         text},
        {"GET discards its body unread",
         "GET",
         "/version",
         {"Authorization: Bearer test-token"},
         "\xff\xfe",
         200,
         version,
         ""},
        {"version", "GET", "/version", {"Authorization: Bearer test-token"}, {}, 200, version, ""},
        {"version with a query", "GET", "/version?x=1", {"Authorization: Bearer test-token"}, {}, 200, version, ""},
        {"unknown path", "POST", "/nowhere", {}, "{}", 404, "", ""},
        {"trailing slash is another path", "GET", "/version/", {"Authorization: Bearer test-token"}, {}, 404, "", ""},
        {"POST to a GET route", "POST", "/version", {"Authorization: Bearer test-token"}, "", 405, "", "", "GET,HEAD"},
        {"GET to a POST route", "GET", "/login", {"Authorization: Bearer test-token"}, {}, 405, "", "", "POST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = request(Call{c.method, service->url(c.path), c.body, c.headers});
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.expected_body);
        EXPECT_EQ(reply.header("content-type"), c.content_type);
        EXPECT_EQ(reply.header("allow"), c.allow);
    }
}

TEST_F(FrontSteps, HeadAnswersLikeGetWithoutBody) {
    auto head = request(Call{"HEAD", service->url("/version"), std::nullopt, {}, "test-token"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.header("content-length"), "47");
    EXPECT_EQ(head.header("content-type"), "");
}

TEST_F(FrontSteps, BodyOverTheLimitIs413BeforeTheToken) {
    std::string body(52428801, 'a');
    auto reply = request(Call{"POST", service->url("/login"), body, {"Authorization: Bearer wrong"}});
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.body, "Failed to buffer the request body: length limit exceeded");
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
    // Exactly at the limit the body is read and the token decides.
    body.pop_back();
    auto at_limit = request(Call{"POST", service->url("/login"), body, {"Authorization: Bearer wrong"}});
    EXPECT_EQ(at_limit.status, 401);
}

TEST_F(FrontSteps, EndpointsDescribeSevenRoutes) {
    auto reply = get(*service, "/endpoints");
    ASSERT_EQ(reply.status, 200);
    for (auto route : {"/insert_wv", "/files/copy", "/update_process", "/update_process_text", "/insert_process",
                       "/update_customer_key", "/update_order_status"})
        EXPECT_NE(reply.body.find(std::string("\"") + route + "\":{\"name\":"), std::string::npos) << route;
    EXPECT_TRUE(reply.body.starts_with(R"({"success":true,"message":null,"data":{)"));
    // /files/copy: a group, a leaf, a group.
    EXPECT_NE(
        reply.body.find(
            R"("params":[{"name":"filter","desc":"Filter","params":[{"name":"file_nr","type_name":"u32?","desc":"Stammdatendateinummer"})"),
        std::string::npos);
    EXPECT_NE(
        reply.body.find(
            R"(]},{"name":"copy","type_name":"bool","desc":"Datei kopieren?"},{"name":"new_file","desc":"Neue Datei","params":[)"),
        std::string::npos);
    EXPECT_NE(reply.body.find(R"({"name":"delete","type_name":"bool","desc":"Löschen?"})"), std::string::npos);
}

TEST_F(FrontSteps, AnswersPipelinedRequestsOnOneConnection) {
    std::string requests =
        "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer test-token\r\n\r\n"
        "POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"
        "GET /version HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer test-token\r\n"
        "Connection: close\r\n\r\n";
    std::string answers = exchange(service->port(), requests);
    auto count = [&](std::string_view text) {
        int found = 0;
        for (auto at = answers.find(text); at != std::string::npos; at = answers.find(text, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("HTTP/1.1 200 OK"), 2);
    EXPECT_EQ(count("HTTP/1.1 400 Bad Request"), 1);
    EXPECT_EQ(count("`Authorization` header is missing"), 1);
}

TEST_F(FrontSteps, TruncatedAndMalformedRequestsLeaveTheServiceServing) {
    auto send_and_close = [&](std::string_view text) { return exchange(service->port(), text, true); };
    // The body ends early: nobody is left to answer, nothing breaks.
    send_and_close(
        "POST /login HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer test-token\r\nContent-Length: 100\r\n\r\n{\"us");
    // Garbage instead of a request head: 400.
    EXPECT_TRUE(send_and_close("\x16\x03\x01 not http at all\r\n\r\n").starts_with("HTTP/1.1 400 Bad Request"));
    // A chunked body that breaks off.
    send_and_close(
        "POST /login HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer test-token\r\nTransfer-Encoding: "
        "chunked\r\n\r\n5\r\nab");
    EXPECT_EQ(get(*service, "/version").status, 200);
}

}  // namespace
}  // namespace tessaro::test
