// A small HTTP/2 client over plain TCP (prior knowledge) that shows the frames a test cares about:
// GOAWAY, RST_STREAM, the end of the connection; and can hold back the rest of a request body.
// RawH2 writes frames byte by byte (plain or TLS), for what a well-behaved client never sends.
#pragma once
#include <nghttp2/nghttp2.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::test {

class H2Client {
public:
    struct Stream {
        int status = 0;
        std::map<std::string, std::string> headers;
        std::string body;
        bool closed = false;
        std::optional<std::uint32_t> reset;  // the error code of a RST_STREAM from the server
        // request body
        std::string to_send;
        std::size_t sent = 0;
        std::size_t hold_at = 0;  // send no further than this until release()
    };

    explicit H2Client(unsigned short port);
    ~H2Client();
    H2Client(const H2Client&) = delete;
    H2Client& operator=(const H2Client&) = delete;

    // Starts a request; of `body`, only the first `hold_at` bytes are sent until release().
    std::int32_t submit(const std::string& method, const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        std::optional<std::string> body = std::nullopt,
                        std::optional<std::size_t> hold_at = std::nullopt);
    void release(std::int32_t stream);
    // A PING: once its answer is back, the server has taken in everything sent before it.
    void ping();
    int pings_answered() const { return pings_answered_; }

    // Sends what is due and reads until `done` holds; false when it does not within `at_most`.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds at_most = std::chrono::seconds(10));

    const Stream& stream(std::int32_t id) { return streams_[id]; }
    bool goaway_received() const { return goaway_last_stream_.has_value(); }
    std::int32_t goaway_last_stream() const { return goaway_last_stream_.value_or(-1); }
    bool connection_closed() const { return closed_; }

private:
    static ssize_t read_body(nghttp2_session*, std::int32_t, std::uint8_t*, std::size_t, std::uint32_t*,
                             nghttp2_data_source*, void*);
    void send_pending();

    int socket_ = -1;
    nghttp2_session* session_ = nullptr;
    std::map<std::int32_t, Stream> streams_;
    std::optional<std::int32_t> goaway_last_stream_;
    bool closed_ = false;
    int pings_answered_ = 0;
};

// One connection on which a test writes frames as it likes and reads the server's frames as they
// come: over plain TCP (prior knowledge) or TLS (ALPN "h2", the server's certificate not checked).
// The server's SETTINGS are acknowledged; everything else is only recorded.
class RawH2 {
public:
    struct Frame {
        std::uint8_t type = 0;
        std::uint8_t flags = 0;
        std::int32_t stream = 0;
        std::string payload;
        std::uint32_t error_code() const;  // of a RST_STREAM or GOAWAY
    };

    // Sends `preface` (the connection preface and an empty SETTINGS frame unless given).
    RawH2(unsigned short port, bool tls, std::optional<std::string> preface = std::nullopt);
    ~RawH2();
    RawH2(const RawH2&) = delete;
    RawH2& operator=(const RawH2&) = delete;

    void send(std::string_view bytes);
    // Frames written between hold() and release() go out in one write (one TLS record), so that the
    // server takes them in together.
    void hold() { held_ = std::string(); }
    void release();
    void frame(std::uint8_t type, std::uint8_t flags, std::int32_t stream, std::string_view payload);
    // A request's HEADERS frame (END_HEADERS set) with `flags` added, e.g. NGHTTP2_FLAG_END_STREAM.
    void request(std::int32_t stream, std::uint8_t flags, const std::string& method, const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& headers = {});
    // A HEADERS frame (END_HEADERS set) of these fields, e.g. trailers.
    void headers(std::int32_t stream, std::uint8_t flags,
                 const std::vector<std::pair<std::string, std::string>>& fields);
    // A PRIORITY frame: `stream` depends on `depends_on`.
    void priority(std::int32_t stream, std::int32_t depends_on);
    void rst_stream(std::int32_t stream, std::uint32_t error_code);

    // Reads until a frame matching `wanted` has come (returned) or the connection ends or `at_most` passes.
    std::optional<Frame> wait_for(const std::function<bool(const Frame&)>& wanted,
                                  std::chrono::milliseconds at_most = std::chrono::seconds(10));
    std::optional<Frame> wait_for_goaway(std::chrono::milliseconds at_most = std::chrono::seconds(10)) {
        return wait_for([](const Frame& f) { return f.type == NGHTTP2_GOAWAY; }, at_most);
    }
    std::optional<Frame> wait_for_reset(std::int32_t stream) {
        return wait_for([stream](const Frame& f) { return f.type == NGHTTP2_RST_STREAM && f.stream == stream; });
    }
    // The end of a stream's answer (END_STREAM), or its RST_STREAM.
    std::optional<Frame> wait_for_end(std::int32_t stream);
    // Whether the server closes the connection within `at_most` (frames still coming are recorded).
    bool wait_for_close(std::chrono::milliseconds at_most = std::chrono::seconds(10));

    const std::vector<Frame>& frames() const { return frames_; }
    // The :status of the answers to `stream`, in order (a 100 before the final one).
    std::vector<int> statuses(std::int32_t stream) const;

private:
    bool read_some(std::chrono::milliseconds wait);

    int socket_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    nghttp2_hd_deflater* deflater_ = nullptr;
    nghttp2_hd_inflater* inflater_ = nullptr;
    std::string input_;
    std::optional<std::string> held_;
    std::vector<Frame> frames_;
    std::map<std::int32_t, std::vector<int>> statuses_;
    bool closed_ = false;
};

}  // namespace tessaro::test
