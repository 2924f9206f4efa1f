#include "h2_client.hpp"
#include "support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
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

namespace tessaro::test {
namespace {

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

std::uint32_t get_u32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

}  // namespace

std::uint32_t RawH2::Frame::error_code() const {
    if (type == NGHTTP2_RST_STREAM && payload.size() == 4) return get_u32(payload);
    if (type == NGHTTP2_GOAWAY && payload.size() >= 8) return get_u32(std::string_view(payload).substr(4));
    throw std::logic_error("not a RST_STREAM or GOAWAY frame");
}

RawH2::RawH2(unsigned short port, bool tls, std::optional<std::string> preface) {
    socket_ = connect_loopback(port);
    if (socket_ < 0) throw std::runtime_error("cannot connect");
    if (tls) {
        // A write after the server has closed must not end the test process (OpenSSL writes with send()).
        std::signal(SIGPIPE, SIG_IGN);
        context_ = SSL_CTX_new(TLS_client_method());
        ssl_ = SSL_new(context_);
        static const unsigned char alpn[] = {2, 'h', '2'};
        SSL_set_alpn_protos(ssl_, alpn, sizeof alpn);
        SSL_set_fd(ssl_, socket_);
        if (SSL_connect(ssl_) != 1) throw std::runtime_error("TLS handshake failed");
        const unsigned char* selected = nullptr;
        unsigned length = 0;
        SSL_get0_alpn_selected(ssl_, &selected, &length);
        if (std::string_view(reinterpret_cast<const char*>(selected), selected ? length : 0) != "h2")
            throw std::runtime_error("h2 not selected");
    }
    nghttp2_hd_deflate_new(&deflater_, 4096);
    nghttp2_hd_inflate_new(&inflater_);
    if (preface) {
        send(*preface);
    } else {
        send("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");
        frame(NGHTTP2_SETTINGS, NGHTTP2_FLAG_NONE, 0, "");
    }
}

RawH2::~RawH2() {
    nghttp2_hd_deflate_del(deflater_);
    nghttp2_hd_inflate_del(inflater_);
    if (ssl_) SSL_free(ssl_);
    if (context_) SSL_CTX_free(context_);
    ::close(socket_);
}

void RawH2::release() {
    auto bytes = std::move(held_).value_or(std::string());
    held_.reset();
    send(bytes);
}

// A write the server no longer takes is not an error here: what it said before is still read.
void RawH2::send(std::string_view bytes) {
    if (held_) {
        *held_ += bytes;
    } else if (ssl_) {
        SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    } else {
        ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
}

void RawH2::frame(std::uint8_t type, std::uint8_t flags, std::int32_t stream, std::string_view payload) {
    std::string bytes;
    put_u32(bytes, static_cast<std::uint32_t>(payload.size()) << 8 | type);  // a 24-bit length, the type
    bytes.push_back(static_cast<char>(flags));
    put_u32(bytes, static_cast<std::uint32_t>(stream));
    bytes += payload;
    send(bytes);
}

void RawH2::request(std::int32_t stream, std::uint8_t flags, const std::string& method, const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
    std::vector<std::pair<std::string, std::string>> all = {
        {":method", method}, {":path", path}, {":scheme", ssl_ ? "https" : "http"}, {":authority", "127.0.0.1"}};
    all.insert(all.end(), headers.begin(), headers.end());
    this->headers(stream, flags, all);
}

void RawH2::headers(std::int32_t stream, std::uint8_t flags,
                    const std::vector<std::pair<std::string, std::string>>& fields) {
    std::vector<nghttp2_nv> list;
    for (auto& [name, value] : fields) list.push_back(header(name, value));
    std::string block(nghttp2_hd_deflate_bound(deflater_, list.data(), list.size()), '\0');
    auto size = nghttp2_hd_deflate_hd(deflater_, reinterpret_cast<std::uint8_t*>(block.data()), block.size(),
                                      list.data(), list.size());
    if (size < 0) throw std::runtime_error("cannot encode headers");
    block.resize(static_cast<std::size_t>(size));
    frame(NGHTTP2_HEADERS, NGHTTP2_FLAG_END_HEADERS | flags, stream, block);
}

void RawH2::priority(std::int32_t stream, std::int32_t depends_on) {
    std::string payload;
    put_u32(payload, static_cast<std::uint32_t>(depends_on));
    payload.push_back(15);  // weight 16
    frame(NGHTTP2_PRIORITY, NGHTTP2_FLAG_NONE, stream, payload);
}

void RawH2::rst_stream(std::int32_t stream, std::uint32_t error_code) {
    std::string payload;
    put_u32(payload, error_code);
    frame(NGHTTP2_RST_STREAM, NGHTTP2_FLAG_NONE, stream, payload);
}

std::vector<int> RawH2::statuses(std::int32_t stream) const {
    auto it = statuses_.find(stream);
    return it == statuses_.end() ? std::vector<int>{} : it->second;
}

std::optional<RawH2::Frame> RawH2::wait_for_end(std::int32_t stream) {
    return wait_for([stream](const Frame& f) {
        return f.stream == stream &&
               (f.type == NGHTTP2_RST_STREAM ||
                ((f.type == NGHTTP2_HEADERS || f.type == NGHTTP2_DATA) && (f.flags & NGHTTP2_FLAG_END_STREAM)));
    });
}

std::optional<RawH2::Frame> RawH2::wait_for(const std::function<bool(const Frame&)>& wanted,
                                            std::chrono::milliseconds at_most) {
    auto deadline = std::chrono::steady_clock::now() + at_most;
    std::size_t seen = 0;
    for (;;) {
        for (; seen < frames_.size(); ++seen)
            if (wanted(frames_[seen])) return frames_[seen];
        if (closed_ || std::chrono::steady_clock::now() > deadline) return std::nullopt;
        read_some(std::chrono::milliseconds(20));
    }
}

bool RawH2::wait_for_close(std::chrono::milliseconds at_most) {
    auto deadline = std::chrono::steady_clock::now() + at_most;
    while (!closed_ && std::chrono::steady_clock::now() <= deadline) read_some(std::chrono::milliseconds(20));
    return closed_;
}

// Reads what has come and takes the whole frames out of it.
bool RawH2::read_some(std::chrono::milliseconds wait) {
    if (!ssl_ || SSL_pending(ssl_) == 0) {
        pollfd descriptor{socket_, POLLIN, 0};
        if (::poll(&descriptor, 1, static_cast<int>(wait.count())) <= 0) return false;
    }
    char buffer[16384];
    auto size = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : ::recv(socket_, buffer, sizeof buffer, 0);
    if (size <= 0) {
        if (ssl_ && SSL_get_error(ssl_, static_cast<int>(size)) == SSL_ERROR_WANT_READ) return false;
        closed_ = true;
        return false;
    }
    input_.append(buffer, static_cast<std::size_t>(size));
    while (input_.size() >= 9) {
        std::size_t length = get_u32(input_) >> 8;
        if (input_.size() < 9 + length) break;
        Frame frame{static_cast<std::uint8_t>(input_[3]), static_cast<std::uint8_t>(input_[4]),
                    static_cast<std::int32_t>(get_u32(std::string_view(input_).substr(5)) & 0x7fffffff),
                    input_.substr(9, length)};
        input_.erase(0, 9 + length);
        if (frame.type == NGHTTP2_SETTINGS && !(frame.flags & NGHTTP2_FLAG_ACK))
            this->frame(NGHTTP2_SETTINGS, NGHTTP2_FLAG_ACK, 0, "");
        if (frame.type == NGHTTP2_HEADERS) {
            // The answers' header blocks go through one decoder, in order (each fits one frame here).
            std::string_view block = frame.payload;
            std::size_t padding = 0;
            if (frame.flags & NGHTTP2_FLAG_PADDED) {
                padding = static_cast<std::uint8_t>(block[0]);
                block.remove_prefix(1);
            }
            if (frame.flags & NGHTTP2_FLAG_PRIORITY) block.remove_prefix(5);
            block.remove_suffix(padding);
            auto* in = reinterpret_cast<const std::uint8_t*>(block.data());
            auto left = block.size();
            for (;;) {
                nghttp2_nv field{};
                int inflate_flags = 0;
                auto used = nghttp2_hd_inflate_hd2(inflater_, &field, &inflate_flags, in, left, 1);
                if (used < 0) throw std::runtime_error("cannot decode headers");
                in += used;
                left -= static_cast<std::size_t>(used);
                if (inflate_flags & NGHTTP2_HD_INFLATE_EMIT) {
                    std::string_view name(reinterpret_cast<const char*>(field.name), field.namelen);
                    if (name == ":status")
                        statuses_[frame.stream].push_back(
                            std::stoi(std::string(reinterpret_cast<const char*>(field.value), field.valuelen)));
                }
                if (inflate_flags & NGHTTP2_HD_INFLATE_FINAL) {
                    nghttp2_hd_inflate_end_headers(inflater_);
                    break;
                }
                if (left == 0 && !(inflate_flags & NGHTTP2_HD_INFLATE_EMIT)) break;
            }
        }
        frames_.push_back(std::move(frame));
    }
    return true;
}

}  // namespace tessaro::test
