// Every protocol the service speaks gives the same answers: HTTP/1.1 and HTTP/2, plain and over TLS.
// HTTP/2 on its own: many streams on one connection, flow control, the time limit, a graceful stop.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <thread>

#include "front_case.hpp"
#include "h2_client.hpp"
#include "https_certificates.hpp"
#include "in_process_server.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {

// Compared byte for byte with the GET answer, and its size is the content-length that the HEAD
// answer must carry, so a new version number in the service has to be entered here too.
const std::string version_body = R"({"success":true,"message":null,"data":"1.14.0"})";
// The ü takes two bytes in UTF-8. size() counts bytes, as content-length does, so the length check
// built from this text comes out right.
const std::string unauthorized_body = R"({"success":false,"message":"Kein gültiger API-Key","data":null})";
const std::string text_plain = "text/plain; charset=utf-8";

// `asked` and `expected` are separate because libcurl takes a way of negotiating but reports the
// version that was used: prior knowledge and 2TLS both come back as plain HTTP/2.
struct Protocol {
    const char* name;
    bool tls;
    long asked;     // CURLOPT_HTTP_VERSION
    long expected;  // CURLINFO_HTTP_VERSION
    // GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const Protocol& protocol, std::ostream* out) { *out << protocol.name; }
};

// CURL_HTTP_VERSION_2TLS offers HTTP/2 through ALPN and quietly settles for HTTP/1.1 if the server
// does not choose it. Only the comparison with `expected` in the tests tells such a fallback from
// a real HTTP/2 answer.
const Protocol protocols[] = {
    {"Http1", false, CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_1_1},
    {"H2c", false, CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE, CURL_HTTP_VERSION_2_0},
    {"HttpsHttp1", true, CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_1_1},
    {"HttpsH2", true, CURL_HTTP_VERSION_2TLS, CURL_HTTP_VERSION_2_0},
};

// One plain and one HTTPS service for every protocol: the cases change no state.
class EveryProtocol : public ::testing::TestWithParam<Protocol> {
protected:
    // Runs once before the cases of the suite. The libcurl check comes first, so when it fails
    // nothing has been allocated and the pointers are still null, which delete accepts. `ca` has
    // to exist before `https`, whose certificate it issues.
    static void SetUpTestSuite() {
        curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
        ASSERT_TRUE(curl->features & CURL_VERSION_HTTP2) << "libcurl without HTTP/2";
        ca = new TestCa;
        plain = new Service(Service::Options{.sandbox = false});
        https = new Service(Service::Options{.sandbox = false, .files = ca->issue(7).files()});
    }
    static void TearDownTestSuite() {
        delete plain;
        delete https;
        delete ca;
    }

    // Fills in what depends on the protocol under test: URL, HTTP version and, for TLS only, the
    // root certificate that libcurl checks the server against. Callers add headers, token and body
    // themselves. It reads GetParam(), so it can be used only from within a parameterized test.
    Call call(std::string method, std::string_view path) const {
        const auto& protocol = GetParam();
        Call call;
        call.method = std::move(method);
        call.url =
            protocol.tls ? "https://127.0.0.1:" + std::to_string(https->port()) + std::string(path) : plain->url(path);
        call.http_version = protocol.asked;
        if (protocol.tls) call.ca_file = ca->root_file().string();
        return call;
    }

    static TestCa* ca;
    static Service* plain;
    static Service* https;
};
// Static members that are not inline need a definition outside the class. They stay null until
// SetUpTestSuite has run.
TestCa* EveryProtocol::ca = nullptr;
Service* EveryProtocol::plain = nullptr;
Service* EveryProtocol::https = nullptr;

// The table also pins the order of the service's checks. An unknown path is 404 even without a
// token, so routing comes before authorization; a body of 52428801 bytes (50 MiB + 1) is 413 even
// with a wrong token, so size comes before the token check; one byte less gets as far as the token
// and is 401.
TEST_P(EveryProtocol, FrontStepsAndRouterDefaultsAnswerTheSame) {
    const std::vector<FrontCase> cases = {
        {"header missing", "POST", "/login", {}, "{}", 400, "`Authorization` header is missing", text_plain, ""},
        {"lower-case scheme",
         "POST",
         "/login",
         {"Authorization: bearer test-token"},
         "{}",
         400,
         "`Authorization` header must be a bearer token",
         text_plain,
         ""},
        {"wrong token", "GET", "/version", {"Authorization: Bearer wrong"}, {}, 401, unauthorized_body, "", ""},
        {"version", "GET", "/version", {"Authorization: Bearer test-token"}, {}, 200, version_body, "", ""},
        {"unknown path", "POST", "/nowhere", {}, "{}", 404, "", "", ""},
        {"POST to a GET route", "POST", "/version", {"Authorization: Bearer test-token"}, "", 405, "", "", "GET,HEAD"},
        {"GET to a POST route", "GET", "/login", {"Authorization: Bearer test-token"}, {}, 405, "", "", "POST"},
        {"body one byte over the limit",
         "POST",
         "/login",
         {"Authorization: Bearer wrong"},
         std::string(52428801, 'a'),
         413,
         "Failed to buffer the request body: length limit exceeded",
         text_plain,
         ""},
        {"body at the limit with a wrong token: 401 without reading it",
         "POST",
         "/login",
         {"Authorization: Bearer wrong"},
         std::string(52428800, 'a'),
         401,
         unauthorized_body,
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request_call = call(c.method, c.path);
        request_call.headers = c.headers;
        request_call.body = c.body;
        auto reply = request(request_call);
        EXPECT_EQ(reply.http_version, GetParam().expected);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.expected_body);
        // Empty expectations are compared as well: a case that lists no content type or no allow
        // value fails if the service starts to send one.
        EXPECT_EQ(reply.header("content-type"), c.content_type);
        EXPECT_EQ(reply.header("allow"), c.allow);
        // For the cases with an empty body this asks for an explicit "0"; an answer that leaves
        // the header out does not pass.
        EXPECT_EQ(reply.header("content-length"), std::to_string(c.expected_body.size()));
        // The time differs from run to run, so only the fixed ending of an HTTP date is checked.
        EXPECT_TRUE(reply.header("date").ends_with(" GMT")) << reply.header("date");
    }
}

// The length must be the one GET would announce although no body follows, and the content type is
// empty just as in the "version" case above.
TEST_P(EveryProtocol, HeadAnswersWithTheHeadersOfGetAndNoBody) {
    auto head = call("HEAD", "/version");
    head.token = "test-token";
    auto reply = request(head);
    EXPECT_EQ(reply.http_version, GetParam().expected);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "");
    EXPECT_EQ(reply.header("content-length"), std::to_string(version_body.size()));
    EXPECT_EQ(reply.header("content-type"), "");
}

// The last argument turns each parameter into a test name suffix, such as ".../HttpsH2".
// GoogleTest needs these to be unique and made of letters, digits or underscores, which limits
// what Protocol::name may hold.
INSTANTIATE_TEST_SUITE_P(H2, EveryProtocol, ::testing::ValuesIn(protocols),
                         [](const auto& info) { return std::string(info.param.name); });

// libcurl's write callback; `user` is the pointer set with CURLOPT_WRITEDATA. One body may arrive
// in several calls, hence the append. Returning anything but the full byte count would make
// libcurl abort the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Many requests at once on one HTTPS connection: gets, and uploads larger than the stream and
// connection windows (so the service must keep granting window while it reads).
TEST_P(EveryProtocol, ManyConcurrentStreamsShareOneConnection) {
    // libcurl 7.88 cannot multiplex h2c with prior knowledge (it fails against any server):
    // the plain case is H2Multiplex below, with a client of our own.
    if (!GetParam().tls || GetParam().expected != CURL_HTTP_VERSION_2_0) GTEST_SKIP() << "HTTP/2 over TLS only";
    // libcurl keeps pointers into this struct: `upload` is not copied by CURLOPT_POSTFIELDS,
    // `body` is written through CURLOPT_WRITEDATA, and the header list is only referenced. An
    // element must therefore neither move nor lose its upload while its transfer runs, which is
    // why the vector gets its full size before the first handle is set up.
    struct Transfer {
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string body;
        std::string upload;
        long expected_status = 0;
        std::string expected_body;
    };
    constexpr int count = 150;
    std::vector<Transfer> transfers(count);
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    // With a single connection allowed, transfers that find no free stream wait in libcurl's queue
    // and do not open a second connection.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 1L);
    for (int i = 0; i < count; ++i) {
        auto& t = transfers[i];
        auto base = call("GET", "");
        t.easy = curl_easy_init();
        std::string path;
        // 150 transfers give 50 of each kind. The 50 uploads of 1.5 MiB come to 75 MiB on the one
        // connection.
        switch (i % 3) {
            case 0:
                path = "/version";
                t.headers = curl_slist_append(t.headers, "Authorization: Bearer test-token");
                t.expected_status = 200;
                t.expected_body = version_body;
                break;
            case 1:  // 1.5 MiB: over the 1 MiB stream window; all of them together over the connection window
                path = "/login";
                t.upload = std::string(1536 * 1024, static_cast<char>('a' + i % 26));
                t.headers = curl_slist_append(t.headers, "Authorization: Bearer wrong");
                // A header name with nothing after the colon removes a header libcurl would add
                // itself, here "Expect: 100-continue", which could hold the upload back until the
                // server answers.
                t.headers = curl_slist_append(t.headers, "Expect:");
                curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, t.upload.data());
                curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.upload.size()));
                t.expected_status = 401;
                t.expected_body = unauthorized_body;
                break;
            default:
                path = "/login";
                // No size is set, so libcurl measures the text with strlen. `headers` stays null
                // in this case, which means no extra headers and so no Authorization: the cause of
                // the 400.
                curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, "{}");
                t.expected_status = 400;
                t.expected_body = "`Authorization` header is missing";
        }
        // libcurl copies the URL, so the temporary string may go at the end of the statement.
        curl_easy_setopt(t.easy, CURLOPT_URL, (base.url + path).c_str());
        curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
        curl_easy_setopt(t.easy, CURLOPT_HTTP_VERSION, GetParam().asked);
        // Makes a transfer wait until the connection being set up shows whether it can multiplex,
        // where it would otherwise try to open one of its own.
        curl_easy_setopt(t.easy, CURLOPT_PIPEWAIT, 1L);
        curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t.body);
        curl_easy_setopt(t.easy, CURLOPT_TIMEOUT, 120L);
        if (!base.ca_file.empty()) curl_easy_setopt(t.easy, CURLOPT_CAINFO, base.ca_file.c_str());
        curl_multi_add_handle(multi, t.easy);
    }
    int running = 0;
    // curl_multi_perform does what it can without blocking; the poll then sleeps until a socket is
    // ready or 100 ms have passed. The 120 s timeout on each transfer bounds the loop, since a
    // stuck transfer ends as an error and is no longer counted in `running`.
    do {
        curl_multi_perform(multi, &running);
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    } while (running > 0);
    int done = 0;
    // The results have to be read before the handles are removed below, because removing a handle
    // discards its message.
    while (CURLMsg* message = curl_multi_info_read(multi, &done)) {
        if (message->msg == CURLMSG_DONE) {
            EXPECT_EQ(message->data.result, CURLE_OK);
        }
    }
    long connections = 0;
    for (int i = 0; i < count; ++i) {
        auto& t = transfers[i];
        long status = 0, version = 0, connects = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(t.easy, CURLINFO_HTTP_VERSION, &version);
        // Counts the new connections a transfer had to open, 0 if it reused one. The sum is 1 when
        // one transfer connected and the other 149 joined it.
        curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects);
        connections += connects;
        EXPECT_EQ(status, t.expected_status) << i;
        EXPECT_EQ(t.body, t.expected_body) << i;
        EXPECT_EQ(version, CURL_HTTP_VERSION_2_0) << i;
        // The order matters: a handle leaves the multi handle before it is cleaned up, its header
        // list is freed once nothing refers to it, and the multi handle goes last.
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
    }
    curl_multi_cleanup(multi);
    EXPECT_EQ(connections, 1);
}

using Headers = std::vector<std::pair<std::string, std::string>>;

// The same over h2c: more streams than the concurrency limit at once, uploads over the windows.
TEST(H2Multiplex, ManyStreamsOnOnePlainConnection) {
    // Declared before the client, so it is destroyed after it; the client's connection ends while
    // the server still exists.
    InProcessServer server;
    H2Client client(server.port());
    struct Expected {
        std::int32_t id;
        int status;
        std::optional<std::string> body;  // not compared when absent
    };
    std::vector<Expected> expected;
    for (int i = 0; i < 150; ++i) {
        switch (i % 3) {
            case 0:
                expected.push_back(
                    {client.submit("GET", "/version", Headers{{"authorization", "Bearer t"}}), 200, version_body});
                break;
            case 1: {
                // Uploads over the windows: read whole with the token, dropped unread without it.
                std::string upload(1536 * 1024, static_cast<char>('a' + i % 26));
                // Uploads alternate by their own index i / 3: i = 1 gives 0 and the wrong token
                // (401), i = 4 gives 1 and the right token (400, as the letters are no login
                // record).
                if (i / 3 % 2 == 0)
                    expected.push_back(
                        {client.submit("POST", "/login", Headers{{"authorization", "Bearer wrong"}}, upload), 401,
                         unauthorized_body});
                else
                    expected.push_back({client.submit("POST", "/login", Headers{{"authorization", "Bearer t"}}, upload),
                                        400, std::nullopt});
                break;
            }
            default:
                expected.push_back(
                    {client.submit("HEAD", "/version", Headers{{"authorization", "Bearer t"}}), 200, ""});
        }
    }
    // stream() creates an empty entry for an id it does not know, and such an entry is never
    // closed, so a wrong id shows up here as a timeout. 60 s replace the default 10 because some
    // 75 MiB have to pass.
    ASSERT_TRUE(client.run_until(
        [&] { return std::ranges::all_of(expected, [&](const Expected& e) { return client.stream(e.id).closed; }); },
        std::chrono::seconds(60)));
    for (const auto& e : expected) {
        EXPECT_EQ(client.stream(e.id).status, e.status) << e.id;
        if (e.body) {
            EXPECT_EQ(client.stream(e.id).body, *e.body) << e.id;
        }
        // A stream that was reset can count as closed too, as the time limit test below shows, so
        // this is checked apart: even uploads refused with 401 must end without a RST_STREAM.
        EXPECT_FALSE(client.stream(e.id).reset) << e.id;
    }
    EXPECT_FALSE(client.connection_closed());
}

// The request time limit on HTTP/2: the late stream alone gets 408 with an empty body and is
// reset; the connection goes on serving.
TEST(H2TimeLimit, SlowRequestIsCutOffWith408AndTheConnectionStays) {
    InProcessServer server(http::Limits{std::chrono::milliseconds(300), 52428800});
    H2Client client(server.port());
    // Ten bytes are declared and three sent. release() is not called for this stream, so the
    // request can never become complete and only the 300 ms limit can end it.
    auto slow = client.submit("POST", "/login", Headers{{"authorization", "Bearer t"}, {"content-length", "10"}},
                              "0123456789", 3);
    ASSERT_TRUE(client.run_until([&] { return client.stream(slow).closed; }));
    EXPECT_EQ(client.stream(slow).status, 408);
    EXPECT_EQ(client.stream(slow).body, "");
    EXPECT_EQ(client.stream(slow).headers.at("content-length"), "0");
    // NO_ERROR after a full answer is how HTTP/2 tells a client that the rest of its body is not
    // needed; the request is not being reported as a protocol fault.
    EXPECT_EQ(client.stream(slow).reset, std::optional<std::uint32_t>(NGHTTP2_NO_ERROR));

    auto next = client.submit("GET", "/version", Headers{{"authorization", "Bearer t"}});
    ASSERT_TRUE(client.run_until([&] { return client.stream(next).closed; }));
    EXPECT_EQ(client.stream(next).status, 200);
    EXPECT_EQ(client.stream(next).body, version_body);
}

// A request body over the limit is answered 413 as soon as that is known, and the rest of it is
// not kept: the client may still send it (some clients read the answer only after their upload).
TEST(H2BodyLimit, DeclaredAndSentOverTheLimitAre413) {
    // Three uploads around the limit of 1000 bytes: one declares 1001 and sends nothing, one sends
    // 1001 undeclared so that the server has to count, and one sends exactly 1000, passes the size
    // check and fails on its token with 401.
    InProcessServer server(http::Limits{std::chrono::seconds(60), 1000});
    H2Client client(server.port());
    auto declared = client.submit("POST", "/login", Headers{{"authorization", "Bearer t"}, {"content-length", "1001"}},
                                  std::string(1001, 'a'), 0);
    auto sent = client.submit("POST", "/login", Headers{{"authorization", "Bearer t"}}, std::string(1001, 'a'));
    auto at_limit = client.submit("POST", "/login", Headers{{"authorization", "Bearer wrong"}}, std::string(1000, 'a'));
    // For `declared` only the status is awaited (0 until an answer comes): its whole body is held
    // back, so the stream stays open on the client's side until release().
    ASSERT_TRUE(client.run_until([&] {
        return client.stream(declared).status && client.stream(sent).closed && client.stream(at_limit).closed;
    }));
    for (auto id : {declared, sent}) {
        EXPECT_EQ(client.stream(id).status, 413);
        EXPECT_EQ(client.stream(id).body, "Failed to buffer the request body: length limit exceeded");
    }
    EXPECT_EQ(client.stream(at_limit).status, 401);
    // The declared body was answered before any of it was sent; sending it still completes the stream.
    client.release(declared);
    EXPECT_TRUE(client.run_until([&] { return client.stream(declared).closed; }));
}

// Stopping the instance: GOAWAY names the last stream begun, that stream is still read and
// answered, then the connection closes and stop() returns.
TEST(H2Stop, StreamsInFlightAreFinishedThenTheConnectionCloses) {
    InProcessServer server;
    H2Client client(server.port());
    // Four of the ten bytes go out, so the request is still unfinished when the stop begins.
    auto in_flight = client.submit("POST", "/login", Headers{{"authorization", "Bearer t"}, {"content-length", "10"}},
                                   "0123456789", 4);
    // The answer shows that the server knows the stream before stop() is called; without this
    // wait, GOAWAY might not name it as the last one.
    client.ping();
    ASSERT_TRUE(client.run_until([&] { return client.pings_answered() == 1; }));

    // stop() waits for the connection to finish, and the connection can finish only if run_until
    // keeps sending and reading here, so the two need separate threads.
    std::thread stopping([&] { server.server().stop(std::chrono::seconds(20)); });
    ASSERT_TRUE(client.run_until([&] { return client.goaway_received(); }));
    EXPECT_EQ(client.goaway_last_stream(), in_flight);
    // GOAWAY must not cut the stream off: six bytes are still held back, so it has to be open at
    // this point.
    EXPECT_FALSE(client.stream(in_flight).closed);

    client.release(in_flight);
    ASSERT_TRUE(client.run_until([&] { return client.stream(in_flight).closed; }));
    EXPECT_EQ(client.stream(in_flight).status, 400);  // the body, read whole, is no login record
    EXPECT_TRUE(client.run_until([&] { return client.connection_closed(); }));
    stopping.join();
}

// An idle HTTP/2 connection ends at once when the instance stops.
TEST(H2Stop, IdleConnectionGetsGoawayAndCloses) {
    InProcessServer server;
    H2Client client(server.port());
    // The answered ping makes sure that the server has taken up the connection, so that the stop
    // meets an established, idle one and not one still being opened.
    client.ping();
    ASSERT_TRUE(client.run_until([&] { return client.pings_answered() == 1; }));
    std::thread stopping([&] { server.server().stop(std::chrono::seconds(20)); });
    // EXPECT lets the test go on to join() when the wait fails; a thread has to be joined before
    // its object is destroyed.
    EXPECT_TRUE(client.run_until([&] { return client.connection_closed(); }));
    EXPECT_TRUE(client.goaway_received());
    stopping.join();
}

}  // namespace
}  // namespace tessaro::test
