#include "h2_client.hpp"
#include "support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tessaro::test {
namespace {

H2Client::Stream* stream_of(nghttp2_session* session, std::int32_t id) {
    return static_cast<H2Client::Stream*>(nghttp2_session_get_stream_user_data(session, id));
}

nghttp2_nv header(const std::string& name, const std::string& value) {
    return nghttp2_nv{reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
                      reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
                      NGHTTP2_NV_FLAG_NONE};
}

}  // namespace

H2Client::H2Client(unsigned short port) {
    socket_ = connect_loopback(port);
    if (socket_ < 0) throw std::runtime_error("cannot connect");

    nghttp2_session_callbacks* callbacks = nullptr;
    nghttp2_session_callbacks_new(&callbacks);
    nghttp2_session_callbacks_set_on_header_callback(
        callbacks,
        [](nghttp2_session* session, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t name_length,
           const std::uint8_t* value, std::size_t value_length, std::uint8_t, void*) {
            if (auto* stream = stream_of(session, frame->hd.stream_id)) {
                std::string key(reinterpret_cast<const char*>(name), name_length);
                std::string text(reinterpret_cast<const char*>(value), value_length);
                if (key == ":status")
                    stream->status = std::stoi(text);
                else
                    stream->headers[key] = text;
            }
            return 0;
        });
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(
        callbacks, [](nghttp2_session* session, std::uint8_t, std::int32_t id, const std::uint8_t* data,
                      std::size_t length, void*) {
            if (auto* stream = stream_of(session, id)) stream->body.append(reinterpret_cast<const char*>(data), length);
            return 0;
        });
    nghttp2_session_callbacks_set_on_frame_recv_callback(
        callbacks, [](nghttp2_session* session, const nghttp2_frame* frame, void* user) {
            auto& self = *static_cast<H2Client*>(user);
            if (frame->hd.type == NGHTTP2_GOAWAY) self.goaway_last_stream_ = frame->goaway.last_stream_id;
            if (frame->hd.type == NGHTTP2_PING && (frame->hd.flags & NGHTTP2_FLAG_ACK)) ++self.pings_answered_;
            if (frame->hd.type == NGHTTP2_RST_STREAM) {
                if (auto* stream = stream_of(session, frame->hd.stream_id))
                    stream->reset = frame->rst_stream.error_code;
            }
            return 0;
        });
    nghttp2_session_callbacks_set_on_stream_close_callback(
        callbacks, [](nghttp2_session* session, std::int32_t id, std::uint32_t, void*) {
            if (auto* stream = stream_of(session, id)) stream->closed = true;
            return 0;
        });
    nghttp2_session_client_new(&session_, callbacks, this);
    nghttp2_session_callbacks_del(callbacks);
    nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, nullptr, 0);
}

H2Client::~H2Client() {
    nghttp2_session_del(session_);
    ::close(socket_);
}

ssize_t H2Client::read_body(nghttp2_session* session, std::int32_t id, std::uint8_t* buffer, std::size_t length,
                            std::uint32_t* flags, nghttp2_data_source*, void*) {
    auto& stream = *stream_of(session, id);
    if (stream.sent == stream.hold_at && stream.sent < stream.to_send.size()) return NGHTTP2_ERR_DEFERRED;
    auto size = std::min(length, stream.hold_at - stream.sent);
    std::memcpy(buffer, stream.to_send.data() + stream.sent, size);
    stream.sent += size;
    if (stream.sent == stream.to_send.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(size);
}

std::int32_t H2Client::submit(const std::string& method, const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& headers,
                              std::optional<std::string> body, std::optional<std::size_t> hold_at) {
    const std::string names[] = {":method", ":path", ":scheme", ":authority"};
    const std::string values[] = {method, path, "http", "127.0.0.1"};
    std::vector<nghttp2_nv> list;
    for (int i = 0; i < 4; ++i) list.push_back(header(names[i], values[i]));
    for (const auto& [name, value] : headers) list.push_back(header(name, value));
    Stream record;
    if (body) {
        record.to_send = std::move(*body);
        record.hold_at = hold_at.value_or(record.to_send.size());
    }
    nghttp2_data_provider provider{};
    provider.read_callback = read_body;  // finds the stream's record by its id
    bool has_body = !record.to_send.empty();
    std::int32_t id =
        nghttp2_submit_request(session_, nullptr, list.data(), list.size(), has_body ? &provider : nullptr, nullptr);
    if (id < 0) throw std::runtime_error("submit failed");
    streams_[id] = std::move(record);
    nghttp2_session_set_stream_user_data(session_, id, &streams_[id]);
    return id;
}

void H2Client::release(std::int32_t id) {
    auto& stream = streams_[id];
    stream.hold_at = stream.to_send.size();
    nghttp2_session_resume_data(session_, id);
}

void H2Client::ping() { nghttp2_submit_ping(session_, NGHTTP2_FLAG_NONE, nullptr); }

void H2Client::send_pending() {
    for (;;) {
        const std::uint8_t* data = nullptr;
        auto size = nghttp2_session_mem_send(session_, &data);
        if (size <= 0) return;
        if (::send(socket_, data, static_cast<std::size_t>(size), MSG_NOSIGNAL) != size) closed_ = true;
    }
}

bool H2Client::run_until(const std::function<bool()>& done, std::chrono::milliseconds at_most) {
    auto deadline = std::chrono::steady_clock::now() + at_most;
    for (;;) {
        if (!closed_) send_pending();
        if (done()) return true;
        if (closed_ || std::chrono::steady_clock::now() > deadline) return false;
        pollfd descriptor{socket_, POLLIN, 0};
        if (::poll(&descriptor, 1, 20) <= 0) continue;
        std::uint8_t buffer[16384];
        auto size = ::recv(socket_, buffer, sizeof buffer, 0);
        if (size <= 0) {
            closed_ = true;
            continue;
        }
        if (nghttp2_session_mem_recv(session_, buffer, static_cast<std::size_t>(size)) < 0) closed_ = true;
    }
}

}  // namespace tessaro::test
