// A small HTTP/2 client over plain TCP (prior knowledge) that shows the frames a test cares about:
// GOAWAY, RST_STREAM, the end of the connection; and can hold back the rest of a request body.
#pragma once
#include <nghttp2/nghttp2.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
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

}  // namespace tessaro::test
