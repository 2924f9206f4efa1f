// HTTP/2 frames that break the stream rules, over h2c and over TLS: each gets the connection error
// (GOAWAY) or stream error (RST_STREAM) with the code the protocol names, and a stream error leaves
// the connection serving.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "h2_client.hpp"
#include "http/tls.hpp"
#include "https_certificates.hpp"
#include "in_process_server.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;
const Fields token = {{"authorization", "Bearer t"}};
const std::string_view preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

struct Transport {
    const char* name;
    bool tls;
    friend void PrintTo(const Transport& transport, std::ostream* out) { *out << transport.name; }
};

// One plain and one TLS instance for the suite; every case has a connection of its own.
class H2StreamErrors : public ::testing::TestWithParam<Transport> {
protected:
    static void SetUpTestSuite() {
        ca = new TestCa;
        dir = new TempDir;
        ca->issue(21).write_to(dir->path);
        tls = http::load_tls(dir->path / "cert.pem", dir->path / "key.pem");
        ASSERT_TRUE(tls);
        plain = new InProcessServer;
        https = new InProcessServer(http::Limits{}, tls);
    }
    static void TearDownTestSuite() {
        delete plain;
        delete https;
        tls.reset();
        delete dir;
        delete ca;
    }

    std::unique_ptr<RawH2> connect(std::optional<std::string> first_bytes = std::nullopt) const {
        bool over_tls = GetParam().tls;
        return std::make_unique<RawH2>(over_tls ? https->port() : plain->port(), over_tls, std::move(first_bytes));
    }

    static TestCa* ca;
    static TempDir* dir;
    static std::shared_ptr<boost::asio::ssl::context> tls;
    static InProcessServer* plain;
    static InProcessServer* https;
};
TestCa* H2StreamErrors::ca = nullptr;
TempDir* H2StreamErrors::dir = nullptr;
std::shared_ptr<boost::asio::ssl::context> H2StreamErrors::tls;
InProcessServer* H2StreamErrors::plain = nullptr;
InProcessServer* H2StreamErrors::https = nullptr;

std::string settings_frame() { return std::string("\0\0\0\4\0\0\0\0\0", 9); }

// A connection that does not begin with the preface, then SETTINGS, ends with GOAWAY(PROTOCOL_ERROR).
TEST_P(H2StreamErrors, InvalidPrefaceIsAConnectionErrorProtocolError) {
    struct Case {
        const char* name;
        std::string first_bytes;
    };
    const Case cases[] = {
        {"wrong magic after the request line", "PRI * HTTP/2.0\r\n\r\nXX\r\n\r\n" + settings_frame()},
        {"PING instead of SETTINGS",
         std::string(preface) + std::string("\0\0\x08\x06\0\0\0\0\0", 9) + std::string(8, 'p')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = connect(c.first_bytes);
        auto goaway = client->wait_for_goaway();
        ASSERT_TRUE(goaway) << client->frames().size() << " frames";
        EXPECT_EQ(goaway->error_code(), NGHTTP2_PROTOCOL_ERROR);
        EXPECT_TRUE(client->wait_for_close());
    }
}

struct StateCase {
    const char* name;
    std::function<void(RawH2&)> frames;
    std::int32_t stream;  // of a stream error; 0: a connection error
    std::uint32_t code;
};

// The frames each case sends. Stream 1 asks GET /version (answered at once) or POST /login with the
// right token (which waits for its body).
void get_version(RawH2& client, std::int32_t stream) {
    client.request(stream, NGHTTP2_FLAG_END_STREAM, "GET", "/version", token);
}
void answered_get(RawH2& client) {
    get_version(client, 1);
    ASSERT_TRUE(client.wait_for_end(1));
    ASSERT_EQ(client.statuses(1), std::vector<int>{200});
}
void reset_upload(RawH2& client) {
    client.request(1, NGHTTP2_FLAG_NONE, "POST", "/login", token);
    client.rst_stream(1, NGHTTP2_CANCEL);
}
const Fields trailers = {{"x-checksum", "1"}};

const StateCase state_cases[] = {
    {"DATA on a half-closed (remote) stream",
     [](RawH2& c) {
         c.hold();
         get_version(c, 1);
         c.frame(NGHTTP2_DATA, NGHTTP2_FLAG_END_STREAM, 1, "x");
         c.release();
     },
     1, NGHTTP2_STREAM_CLOSED},
    {"HEADERS on a half-closed (remote) stream",
     [](RawH2& c) {
         c.hold();
         get_version(c, 1);
         c.headers(1, NGHTTP2_FLAG_END_STREAM, trailers);
         c.release();
     },
     1, NGHTTP2_STREAM_CLOSED},
    {"DATA on a closed stream",
     [](RawH2& c) {
         answered_get(c);
         c.frame(NGHTTP2_DATA, NGHTTP2_FLAG_END_STREAM, 1, "x");
     },
     1, NGHTTP2_STREAM_CLOSED},
    {"HEADERS on a closed stream",
     [](RawH2& c) {
         answered_get(c);
         c.headers(1, NGHTTP2_FLAG_END_STREAM, trailers);
     },
     1, NGHTTP2_STREAM_CLOSED},
    {"DATA after RST_STREAM",
     [](RawH2& c) {
         reset_upload(c);
         c.frame(NGHTTP2_DATA, NGHTTP2_FLAG_END_STREAM, 1, "{}");
     },
     1, NGHTTP2_STREAM_CLOSED},
    {"HEADERS after RST_STREAM",
     [](RawH2& c) {
         reset_upload(c);
         c.headers(1, NGHTTP2_FLAG_END_STREAM, trailers);
     },
     1, NGHTTP2_STREAM_CLOSED},
    {"new stream lower than one already used",
     [](RawH2& c) {
         get_version(c, 5);
         ASSERT_TRUE(c.wait_for_end(5));
         get_version(c, 3);
     },
     0, NGHTTP2_PROTOCOL_ERROR},
    {"PRIORITY on stream 0", [](RawH2& c) { c.priority(0, 1); }, 0, NGHTTP2_PROTOCOL_ERROR},
    {"PRIORITY making a stream depend on itself",
     [](RawH2& c) {
         c.request(1, NGHTTP2_FLAG_NONE, "POST", "/login", token);
         c.priority(1, 1);
     },
     1, NGHTTP2_PROTOCOL_ERROR},
};

// A stream error is a RST_STREAM of that stream; the connection may also end for it (a GOAWAY with
// the same code). A connection error is a GOAWAY. Each case runs with the client's SETTINGS empty
// and with RFC 7540 priorities switched off by the client (SETTINGS_NO_RFC7540_PRIORITIES = 1).
TEST_P(H2StreamErrors, StreamStateErrorsGetTheCodeTheProtocolNames) {
    const std::string no_rfc7540_priorities("\0\x09\0\0\0\x01", 6);
    for (const auto& [settings_name, settings] :
         {std::pair{"empty SETTINGS", std::string()}, std::pair{"no RFC 7540 priorities", no_rfc7540_priorities}}) {
        for (const auto& c : state_cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(settings_name);
            auto client = connect(std::string(preface) + std::string("\0\0", 2) + char(settings.size()) +
                                  std::string("\x04\0\0\0\0\0", 6) + settings);
            c.frames(*client);
            if (::testing::Test::HasFatalFailure()) return;
            auto error = client->wait_for([&](const RawH2::Frame& f) {
                return f.type == NGHTTP2_GOAWAY || (c.stream && f.type == NGHTTP2_RST_STREAM && f.stream == c.stream);
            });
            if (!error) {
                ADD_FAILURE() << "no error frame";
                continue;
            }
            EXPECT_EQ(error->error_code(), c.code) << "frame type " << int(error->type) << ": "
                                                   << (error->type == NGHTTP2_GOAWAY ? error->payload.substr(8) : "");
            if (!c.stream) {
                EXPECT_EQ(error->type, NGHTTP2_GOAWAY);
            }
        }
    }
}

// After a stream error (a malformed request: an upper-case header name) the next stream is served.
TEST_P(H2StreamErrors, ConnectionServesANewStreamAfterAStreamError) {
    auto client = connect();
    client->request(1, NGHTTP2_FLAG_END_STREAM, "GET", "/version", {{"authorization", "Bearer t"}, {"X-Upper", "1"}});
    auto reset = client->wait_for_reset(1);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->error_code(), NGHTTP2_PROTOCOL_ERROR);

    get_version(*client, 3);
    ASSERT_TRUE(client->wait_for_end(3));
    EXPECT_EQ(client->statuses(3), std::vector<int>{200});
    EXPECT_FALSE(client->wait_for_goaway(std::chrono::milliseconds(0)));
}

// Frames the client sent on a stream before it saw the service reset it (here: the rest of a
// request cut off by the time limit, 408 and RST_STREAM NO_ERROR) are ignored.
TEST_P(H2StreamErrors, FramesOnAStreamTheServiceResetAreIgnored) {
    InProcessServer server(http::Limits{std::chrono::milliseconds(300), 52428800}, GetParam().tls ? tls : nullptr);
    RawH2 client(server.port(), GetParam().tls);
    client.request(1, NGHTTP2_FLAG_NONE, "POST", "/login", token);
    auto reset = client.wait_for_reset(1);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->error_code(), NGHTTP2_NO_ERROR);
    EXPECT_EQ(client.statuses(1), std::vector<int>{408});

    client.frame(NGHTTP2_DATA, NGHTTP2_FLAG_NONE, 1, "{}");
    client.headers(1, NGHTTP2_FLAG_END_STREAM, trailers);
    get_version(client, 3);
    ASSERT_TRUE(client.wait_for_end(3));
    EXPECT_EQ(client.statuses(3), std::vector<int>{200});
    EXPECT_FALSE(client.wait_for_goaway(std::chrono::milliseconds(0)));
}

INSTANTIATE_TEST_SUITE_P(H2, H2StreamErrors, ::testing::Values(Transport{"H2c", false}, Transport{"Tls", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro::test
