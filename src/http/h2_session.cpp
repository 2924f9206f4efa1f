#include "http/h2_session.hpp"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/string.hpp>
#include <charconv>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http/response_headers.hpp"
#include "http/transport.hpp"
#include "metrics.hpp"

namespace tessaro::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t read_size = 16 * 1024;
constexpr std::size_t write_batch = 64 * 1024;  // bytes gathered from the session before one write
constexpr std::uint32_t max_streams = 128;
constexpr std::uint32_t max_header_list = 64 * 1024;
// Large windows, so that a request body up to the limit does not wait for a window update every 64 KiB.
constexpr std::int32_t stream_window = 1 << 20;
constexpr std::int32_t connection_window = 16 << 20;
// Stream identifiers a client skipped (ranges), kept to recognise a new stream below one already used.
constexpr std::size_t max_skipped_ranges = 64;
// After the last frame, how long the peer's remaining bytes are read and dropped before closing.
constexpr auto linger_time = std::chrono::seconds(2);

struct H2Stream {
    std::int32_t id = 0;
    Request request;
    std::chrono::steady_clock::time_point deadline;  // of the whole request
    // While its body is read: the next DATA must come by then.
    std::chrono::steady_clock::time_point body_deadline = std::chrono::steady_clock::time_point::max();
    std::optional<std::uint64_t> declared_length;
    std::size_t header_bytes = 0;
    bool head = false;
    bool expects_continue = false;
    bool dispatched = false;     // handed to the router
    bool answered = false;       // the response is submitted
    bool request_ended = false;  // the client's END_STREAM arrived
    bool response_sent = false;  // the answer's END_STREAM is out
    bool refuse_rest = false;    // once the answer is out, the rest of the request is refused
    std::uint64_t dropped = 0;   // body bytes received after the answer
    std::string response_body;
    std::size_t sent = 0;
};

// Follows the frame boundaries of the bytes a client sends, to find a PRIORITY frame on stream 0 or
// one that makes a stream depend on itself (both PROTOCOL_ERROR). nghttp2 checks PRIORITY frames
// only while RFC 7540 priorities are in use: once a client switches them off
// (SETTINGS_NO_RFC7540_PRIORITIES), it skips these frames unread.
class PriorityScan {
public:
    // Where in `data` the first such frame begins (0 when it began in earlier bytes); `size` when
    // there is none.
    std::size_t broken_frame(const std::uint8_t* data, std::size_t size) {
        std::size_t frame_start = 0;
        for (std::size_t i = 0; i < size;) {
            if (preface_left_ > 0 || skip_ > 0) {
                auto& left = preface_left_ > 0 ? preface_left_ : skip_;
                auto n = std::min(left, size - i);
                left -= n;
                i += n;
                continue;
            }
            if (have_ == 0) frame_start = i;
            head_[have_++] = data[i++];
            if (have_ == frame_header) {
                std::size_t length = std::size_t{head_[0]} << 16 | std::size_t{head_[1]} << 8 | head_[2];
                if (head_[3] != NGHTTP2_PRIORITY || length != 5) {
                    skip_ = length;
                    have_ = 0;
                }
            } else if (have_ == head_.size()) {
                have_ = 0;
                skip_ = 1;  // the weight
                auto stream = number_at(5);
                if (stream == 0 || number_at(9) == stream) return frame_start;
            }
        }
        return size;
    }

private:
    static constexpr std::size_t frame_header = 9;
    std::uint32_t number_at(std::size_t at) const {
        return (std::uint32_t{head_[at]} << 24 | std::uint32_t{head_[at + 1]} << 16 |
                std::uint32_t{head_[at + 2]} << 8 | head_[at + 3]) &
               0x7fffffff;
    }

    std::size_t preface_left_ = h2_preface.size();
    std::array<std::uint8_t, frame_header + 4> head_{};  // a frame header and a PRIORITY's dependency
    std::size_t have_ = 0;
    std::size_t skip_ = 0;
};

// The protocol side of a connection: one nghttp2 server session, its streams and time limits.
// The transport (plain or TLS) is below, in H2Transport.
class H2Session : public Connection, public std::enable_shared_from_this<H2Session> {
public:
    H2Session(const asio::any_io_executor& executor, beast::flat_buffer buffer,
              std::shared_ptr<const Dispatcher> router, const Limits& limits,
              std::shared_ptr<ConnectionSet> connections)
        : executor_(executor),
          buffer_(std::move(buffer)),
          router_(std::move(router)),
          limits_(limits),
          connections_(std::move(connections)),
          deadline_timer_(executor),
          idle_timer_(executor),
          linger_timer_(executor),
          goaway_timer_(executor) {
        metrics::connection_opened(metrics::Protocol::http2);
    }

    ~H2Session() override {
        if (session_) nghttp2_session_del(session_);
        if (id_) connections_->remove(id_);
        metrics::connection_closed(metrics::Protocol::http2);
    }

    void start() {
        id_ = connections_->adopt(weak_from_this());
        if (auto ending = connections_->ending()) stop(*ending);
        asio::dispatch(executor_, [self = shared_from_this()] { self->guarded([&] { self->open(); }); });
    }

    // The GOAWAY names the last stream begun: the client opens no new ones, and requests already
    // answered are not read further. On a handover a shutdown notice comes first (a GOAWAY naming
    // no stream yet): the client stops beginning streams on this connection, and the streams it
    // began meanwhile are still served; the final GOAWAY follows after Limits::handover_idle.
    void stop(Ending ending) override {
        asio::post(executor_, [self = shared_from_this(), ending] {
            if (self->closed_ || self->finishing_ || self->stopping_ || !self->session_) return;
            self->stopping_ = true;
            if (ending == Ending::now) return self->go_away();
            self->guarded([&] {
                if (nghttp2_submit_shutdown_notice(self->session_) != 0) return self->go_away();
                self->flush();
                self->goaway_timer_.expires_after(self->limits_.handover_idle);
                self->goaway_timer_.async_wait([self](beast::error_code ec) {
                    if (!ec) self->guarded([&] { self->go_away(); });
                });
            });
        });
    }

    void go_away() {
        if (closed_ || finishing_) return;
        for (auto& stream : streams_) {
            if (stream.answered) refuse_rest_after_answer(stream);
        }
        nghttp2_submit_goaway(session_, NGHTTP2_FLAG_NONE, nghttp2_session_get_last_proc_stream_id(session_),
                              NGHTTP2_NO_ERROR, nullptr, 0);
        flush();
    }

    // A client with the token keeps its connection while it has streams; one without does not.
    void make_room() override {
        asio::post(executor_, [self = shared_from_this()] {
            if (!self->authorised_ || self->streams_.empty()) self->close_now();
        });
    }

    void abort() override {
        asio::post(executor_, [self = shared_from_this()] { self->close_now(); });
    }

protected:
    virtual void async_read_some(asio::mutable_buffer buffer) = 0;  // completes in on_read
    virtual void async_write(asio::const_buffer buffer) = 0;        // completes in on_written
    virtual void shutdown_send() = 0;
    virtual void close_socket() = 0;

    // An allocation the memory limit refuses outside a stream's own steps closes this connection
    // (and nothing else); inside nghttp2's callbacks it resets the stream concerned.
    template <class F>
    void guarded(F&& f) {
        try {
            f();
        } catch (const std::bad_alloc&) {
            in_receive_ = false;
            close_now();
        }
    }

    void on_read(beast::error_code ec, std::size_t size) {
        guarded([&] { read_done(ec, size); });
    }

    void read_done(beast::error_code ec, std::size_t size) {
        reading_ = false;
        if (ec || closed_) return close_now();
        if (finishing_) return read();  // dropping what the peer still sends
        if (!receive(input_.data(), size)) return close_now();
        flush();
        if (!reading_ && !closed_ && nghttp2_session_want_read(session_)) read();
    }

    void on_written(beast::error_code ec) {
        writing_ = false;
        if (ec) return close_now();
        guarded([&] { flush(); });
    }

private:
    static H2Session& self_of(void* user_data) { return *static_cast<H2Session*>(user_data); }

    static const nghttp2_session_callbacks* callbacks() {
        struct Holder {
            nghttp2_session_callbacks* callbacks = nullptr;
            Holder() {
                nghttp2_session_callbacks_new(&callbacks);
                nghttp2_session_callbacks_set_on_begin_frame_callback(callbacks, on_begin_frame);
                nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, on_begin_headers);
                nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
                nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_recv);
                nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, on_data_chunk_recv);
                nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, on_frame_send);
                nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, on_stream_close);
            }
            ~Holder() { nghttp2_session_callbacks_del(callbacks); }
        };
        static const Holder holder;
        return holder.callbacks;
    }

    static const nghttp2_option* options() {
        struct Holder {
            nghttp2_option* option = nullptr;
            // Closed streams are kept (nghttp2 keeps as many as streams may be open), so that a frame
            // on a stream the client has ended or reset is the error STREAM_CLOSED, not ignored as one
            // on a stream the service reset. For the same reason the service does not switch RFC 7540
            // priorities off (SETTINGS_NO_RFC7540_PRIORITIES): nghttp2 then forgets closed streams at once.
            Holder() { nghttp2_option_new(&option); }
            ~Holder() { nghttp2_option_del(option); }
        };
        static const Holder holder;
        return holder.option;
    }

    void open() {
        if (nghttp2_session_server_new2(&session_, callbacks(), this, options()) != 0) {
            session_ = nullptr;
            return close_now();
        }
        const nghttp2_settings_entry settings[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, max_streams},
            {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, static_cast<std::uint32_t>(stream_window)},
            {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, max_header_list},
        };
        if (nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings)) != 0 ||
            nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0, connection_window) != 0)
            return close_now();
        // Bytes read while the protocol was being recognised.
        if (buffer_.size() > 0) {
            auto data = buffer_.data();
            bool received = receive(static_cast<const std::uint8_t*>(data.data()), data.size());
            buffer_ = beast::flat_buffer();
            if (!received) return close_now();
        }
        became_idle();
        flush();
        if (!reading_ && !closed_ && nghttp2_session_want_read(session_)) read();
    }

    // No stream open: after the idle limit the connection is told to go away (GOAWAY) and closes.
    void became_idle() {
        stand();
        idle_since_ = std::chrono::steady_clock::now();
        if (!idle_armed_) arm_idle();
    }

    void arm_idle() {
        if (closed_ || finishing_) return;
        idle_armed_ = true;
        idle_timer_.expires_at(idle_since_ + limits_.idle);
        idle_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            self->idle_armed_ = false;
            if (ec || self->closed_ || self->finishing_ || !self->streams_.empty()) return;
            self->guarded([&] {
                if (std::chrono::steady_clock::now() < self->idle_since_ + self->limits_.idle) return self->arm_idle();
                nghttp2_session_terminate_session(self->session_, NGHTTP2_NO_ERROR);
                self->flush();
            });
        });
    }

    void read() {
        reading_ = true;
        async_read_some(asio::buffer(input_));
    }

    // Feeds the bytes to the session as they come. A connection error it finds itself is queued as
    // GOAWAY and sent by flush(); so is one of the checks here (a verdict: a broken PRIORITY frame,
    // whose bytes are not fed, or a new stream below one already used), and a connection that does
    // not begin with the HTTP/2 preface (PROTOCOL_ERROR). Any other failure closes the connection.
    bool receive(const std::uint8_t* data, std::size_t size) {
        auto valid = priority_scan_.broken_frame(data, size);
        in_receive_ = true;
        auto consumed = nghttp2_session_mem_recv(session_, data, valid);
        in_receive_ = false;
        if (consumed >= 0 && valid == size) return true;
        if (consumed >= 0 || consumed == NGHTTP2_ERR_BAD_CLIENT_MAGIC) verdict_ = NGHTTP2_PROTOCOL_ERROR;
        return verdict_ && nghttp2_session_terminate_session(session_, *verdict_) == 0;
    }

    // Hands what the session has to send to the transport; ends the connection when both sides are done.
    void flush() {
        if (writing_ || closed_ || finishing_ || in_receive_) return;
        output_.clear();
        while (output_.size() < write_batch) {
            const std::uint8_t* data = nullptr;
            auto size = nghttp2_session_mem_send(session_, &data);
            if (size < 0) return close_now();
            if (size == 0) break;
            output_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
        }
        if (output_.empty()) {
            if (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_)) finish();
            return;
        }
        writing_ = true;
        async_write(asio::buffer(output_));
    }

    // Everything is said: the sending side closes, what the peer still sends is dropped for a moment
    // (so that our last frames are not lost to a reset), then the connection closes.
    void finish() {
        finishing_ = true;
        deadline_timer_.cancel();
        idle_timer_.cancel();
        shutdown_send();
        linger_timer_.expires_after(linger_time);
        linger_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->close_now();
        });
        if (!reading_) read();
    }

    void close_now() {
        if (closed_) return;
        closed_ = true;
        deadline_timer_.cancel();
        idle_timer_.cancel();
        linger_timer_.cancel();
        goaway_timer_.cancel();
        close_socket();
    }

    H2Stream* find(std::int32_t id) {
        auto it = by_id_.find(id);
        return it == by_id_.end() ? nullptr : &*it->second;
    }

    // Streams in the order they began: their deadlines are in the same order.
    void begin_stream(std::int32_t id) {
        auto& stream = streams_.emplace_back();
        stream.id = id;
        stream.deadline = std::chrono::steady_clock::now() + limits_.request_time;
        by_id_.emplace(id, std::prev(streams_.end()));
        stand();
        arm_deadline();
    }

    // Unproven until a stream shows the valid token; then idle without streams, busy with them.
    void stand() {
        auto standing = !authorised_ ? Standing::unproven : streams_.empty() ? Standing::idle : Standing::busy;
        this->standing.store(standing, std::memory_order_relaxed);
    }

    static std::chrono::steady_clock::time_point deadline_of(const H2Stream& stream) {
        return std::min(stream.deadline, stream.body_deadline);
    }

    // The timer waits for the earliest deadline of a stream not answered yet; a later one that
    // moved (a body's next DATA) is found when it fires.
    void arm_deadline() {
        if (closed_ || finishing_) return;
        auto next = std::chrono::steady_clock::time_point::max();
        for (const auto& stream : streams_)
            if (!stream.answered) next = std::min(next, deadline_of(stream));
        if (next == std::chrono::steady_clock::time_point::max()) return;
        if (deadline_armed_ && armed_for_ <= next) return;
        deadline_armed_ = true;
        armed_for_ = next;
        deadline_timer_.expires_at(next);  // a wait still pending ends, replaced
        deadline_timer_.async_wait([self = shared_from_this(), arm = ++arms_](beast::error_code ec) {
            if (arm != self->arms_) return;
            self->deadline_armed_ = false;
            if (!ec && !self->closed_) self->guarded([&] { self->on_deadline(); });
        });
    }

    // Requests that took longer than the limit, or whose body stalled, are answered 408 with an
    // empty body; their handlers' answers are dropped when they come.
    void on_deadline() {
        auto now = std::chrono::steady_clock::now();
        for (auto& stream : streams_) {
            if (stream.answered || deadline_of(stream) > now) continue;
            stream.refuse_rest = true;
            submit(stream, Response{408, {}, {}, {}});
        }
        arm_deadline();
        flush();
    }

    void on_request_head(H2Stream& stream) {
        auto& request = stream.request;
        stream.head = request.method == "HEAD";
        auto admission = router_->admit(Head{request.method, request.target, request.authorization});
        request.authorised = admission.authorised;
        if (admission.authorised && !authorised_) {
            authorised_ = true;
            stand();
        }
        if (!admission.takes_body) {
            request.body_state = BodyState::skipped;
            return dispatch(stream);
        }
        if (stream.declared_length && *stream.declared_length > limits_.body) {
            request.body_state = BodyState::too_large;
            return dispatch(stream);
        }
        // Without the token the body is not read: answered from the head, what comes after is
        // dropped as it arrives (a reset instead would cost clients the answer: some, like curl,
        // report a reset stream as a failure while they are still sending).
        if (!admission.authorised) {
            request.body_state = BodyState::skipped;
            return dispatch(stream);
        }
        if (!stream.request_ended) {
            stream.body_deadline = std::chrono::steady_clock::now() + limits_.body_idle;
            arm_deadline();
        }
        if (stream.expects_continue && !stream.request_ended) {
            const nghttp2_nv status[] = {{const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(":status")),
                                          const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>("100")), 7, 3,
                                          NGHTTP2_NV_FLAG_NONE}};
            nghttp2_submit_headers(session_, NGHTTP2_FLAG_NONE, stream.id, nullptr, status, 1, nullptr);
        }
    }

    void on_body_data(H2Stream& stream, const std::uint8_t* data, std::size_t size) {
        if (stream.dispatched) {
            // Not read, or already over the limit: dropped. A client may send the rest of a body
            // after an early answer (some wait for the end of their upload before they read it);
            // more than the limit again, and the stream is reset.
            stream.dropped += size;
            if (stream.answered && stream.dropped > limits_.body) refuse_rest_after_answer(stream);
            return;
        }
        auto& body = stream.request.body;
        stream.body_deadline = std::chrono::steady_clock::now() + limits_.body_idle;
        if (size > limits_.body - body.size()) {
            stream.request.body_state = BodyState::too_large;
            return dispatch(stream);
        }
        // The body grows as its bytes arrive (never by the declared length), within the limit.
        try {
            body.append(reinterpret_cast<const char*>(data), size);
        } catch (const std::bad_alloc&) {
            body = std::string();
            stream.request.body_state = BodyState::refused;
            dispatch(stream);
        }
    }

    void on_request_end(H2Stream& stream) {
        stream.request_ended = true;
        if (!stream.dispatched) dispatch(stream);
    }

    void dispatch(H2Stream& stream) {
        stream.dispatched = true;
        stream.body_deadline = std::chrono::steady_clock::time_point::max();
        stream.request.protocol = "HTTP/2";
        router_->dispatch(
            std::move(stream.request), [self = shared_from_this(), id = stream.id](Response&& response) mutable {
                auto executor = self->executor_;
                asio::dispatch(executor, [self = std::move(self), id, response = std::move(response)]() mutable {
                    self->answer(id, std::move(response));
                });
            });
    }

    void answer(std::int32_t id, Response response) {
        if (closed_) return;
        auto* stream = find(id);
        if (!stream || stream->answered) return;  // reset by the client, or cut off by the time limit
        try {
            submit(*stream, std::move(response));
        } catch (const std::bad_alloc&) {
            // No memory for the answer: the stream ends with an error (nghttp2 allocates apart
            // from the service's count).
            stream->answered = true;
            nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
        }
        guarded([&] { flush(); });
    }

    void submit(H2Stream& stream, Response response) {
        stream.answered = true;
        if (stopping_) stream.refuse_rest = true;
        auto status = std::to_string(response.status);
        auto length = std::to_string(response.body.size());
        auto date = http_date();
        std::vector<nghttp2_nv> headers(5 + response.headers.size());
        std::size_t count = 0;
        auto add = [&](std::string_view name, std::string_view value) {
            headers[count++] =
                nghttp2_nv{const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(name.data())),
                           const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(value.data())), name.size(),
                           value.size(), NGHTTP2_NV_FLAG_NO_COPY_NAME};
        };
        add(":status", status);
        add("content-length", length);
        add("date", date);
        if (!response.content_type.empty()) add("content-type", response.content_type);
        if (!response.allow.empty()) add("allow", response.allow);
        for (const auto& [name, value] : response.headers) add(name, value);
        if (!stream.head) stream.response_body = std::move(response.body);
        nghttp2_data_provider body{};
        body.source.ptr = &stream;
        body.read_callback = read_body;
        int submitted = nghttp2_submit_response(session_, stream.id, headers.data(), count,
                                                stream.response_body.empty() ? nullptr : &body);
        if (submitted != 0) nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, stream.id, NGHTTP2_INTERNAL_ERROR);
    }

    static ssize_t read_body(nghttp2_session*, std::int32_t, std::uint8_t* buffer, std::size_t length,
                             std::uint32_t* flags, nghttp2_data_source* source, void*) {
        auto& stream = *static_cast<H2Stream*>(source->ptr);
        auto size = std::min(length, stream.response_body.size() - stream.sent);
        std::memcpy(buffer, stream.response_body.data() + stream.sent, size);
        stream.sent += size;
        if (stream.sent == stream.response_body.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
        return static_cast<ssize_t>(size);
    }

    static bool is_request_headers(const nghttp2_frame* frame) {
        return frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST;
    }

    // Exceptions must not pass through nghttp2: a refused allocation in a callback resets the
    // stream concerned (or, where there is none, fails the session and closes the connection).
    template <class F>
    static int callback(F&& f, int on_refusal = NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE) noexcept {
        try {
            return f();
        } catch (const std::bad_alloc&) {
            return on_refusal;
        }
    }

    // A request HEADERS on an identifier below the highest one used that the client skipped opens a
    // new stream lower than one already used: a connection error PROTOCOL_ERROR. nghttp2 cannot tell
    // such an identifier from a closed stream's (whose late frames it must ignore) and lets it pass.
    static int on_begin_frame(nghttp2_session*, const nghttp2_frame_hd* hd, void* user_data) {
        if (hd->type != NGHTTP2_HEADERS || hd->stream_id % 2 == 0) return 0;
        return callback([&] { return self_of(user_data).note_stream_id(hd->stream_id); }, NGHTTP2_ERR_CALLBACK_FAILURE);
    }

    int note_stream_id(std::int32_t id) {
        if (id > highest_stream_) {
            if (id > highest_stream_ + 2) {
                if (skipped_.size() == max_skipped_ranges) skipped_.erase(skipped_.begin());
                skipped_.emplace_back(highest_stream_ + 2, id - 2);
            }
            highest_stream_ = id;
            return 0;
        }
        if (std::ranges::none_of(skipped_, [id](const auto& range) { return range.first <= id && id <= range.second; }))
            return 0;
        verdict_ = NGHTTP2_PROTOCOL_ERROR;
        return NGHTTP2_ERR_CALLBACK_FAILURE;
    }

    static int on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user_data) {
        return callback([&] {
            if (is_request_headers(frame)) self_of(user_data).begin_stream(frame->hd.stream_id);
            return 0;
        });
    }

    static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name_data,
                         std::size_t name_length, const std::uint8_t* value_data, std::size_t value_length,
                         std::uint8_t, void* user_data) {
        return callback(
            [&] { return take_header(frame, name_data, name_length, value_data, value_length, user_data); });
    }

    static int take_header(const nghttp2_frame* frame, const std::uint8_t* name_data, std::size_t name_length,
                           const std::uint8_t* value_data, std::size_t value_length, void* user_data) {
        if (!is_request_headers(frame)) return 0;  // trailers carry nothing the service reads
        auto* stream = self_of(user_data).find(frame->hd.stream_id);
        if (!stream) return 0;
        stream->header_bytes += name_length + value_length + 32;
        if (stream->header_bytes > max_header_list) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
        std::string_view name(reinterpret_cast<const char*>(name_data), name_length);
        std::string_view value(reinterpret_cast<const char*>(value_data), value_length);
        auto& request = stream->request;
        if (name == ":method") {
            request.method = value;
        } else if (name == ":path") {
            request.target = value;
        } else if (name == "authorization") {
            if (!request.authorization) request.authorization = std::string(value);
        } else if (name == "origin") {
            if (!request.origin) request.origin = std::string(value);
        } else if (name == "content-length") {
            std::uint64_t length = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (error == std::errc() && end == value.data() + value.size()) stream->declared_length = length;
        } else if (name == "expect") {
            stream->expects_continue = beast::iequals(value, "100-continue");
        }
        return 0;
    }

    static int on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* user_data) {
        return callback([&] { return take_frame(frame, user_data); }, NGHTTP2_ERR_CALLBACK_FAILURE);
    }

    static int take_frame(const nghttp2_frame* frame, void* user_data) {
        auto& self = self_of(user_data);
        if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
        auto* stream = self.find(frame->hd.stream_id);
        if (!stream) return 0;
        try {
            if (is_request_headers(frame)) self.on_request_head(*stream);
            if (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) self.on_request_end(*stream);
        } catch (const std::bad_alloc&) {
            // This request only: it ends with a stream error, its answer (if one comes) is dropped.
            stream->dispatched = true;
            stream->answered = true;
            nghttp2_submit_rst_stream(self.session_, NGHTTP2_FLAG_NONE, stream->id, NGHTTP2_INTERNAL_ERROR);
        }
        return 0;
    }

    static int on_data_chunk_recv(nghttp2_session*, std::uint8_t, std::int32_t stream_id, const std::uint8_t* data,
                                  std::size_t length, void* user_data) {
        return callback(
            [&] {
                auto& self = self_of(user_data);
                if (auto* stream = self.find(stream_id)) self.on_body_data(*stream, data, length);
                return 0;
            },
            NGHTTP2_ERR_CALLBACK_FAILURE);
    }

    // RST_STREAM with NO_ERROR once the answer is complete: the client stops sending the request.
    void refuse_rest_after_answer(H2Stream& stream) {
        if (stream.request_ended) return;
        if (!stream.response_sent) {
            stream.refuse_rest = true;
            return;
        }
        stream.request_ended = true;
        nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, stream.id, NGHTTP2_NO_ERROR);
    }

    static int on_frame_send(nghttp2_session*, const nghttp2_frame* frame, void* user_data) {
        if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
            !(frame->hd.flags & NGHTTP2_FLAG_END_STREAM))
            return 0;
        auto& self = self_of(user_data);
        auto* stream = self.find(frame->hd.stream_id);
        if (!stream) return 0;
        stream->response_sent = true;
        if (stream->refuse_rest) self.refuse_rest_after_answer(*stream);
        return 0;
    }

    static int on_stream_close(nghttp2_session*, std::int32_t stream_id, std::uint32_t, void* user_data) {
        auto& self = self_of(user_data);
        if (auto it = self.by_id_.find(stream_id); it != self.by_id_.end()) {
            self.streams_.erase(it->second);
            self.by_id_.erase(it);
            if (self.streams_.empty()) self.became_idle();
        }
        return 0;
    }

    asio::any_io_executor executor_;
    beast::flat_buffer buffer_;
    std::shared_ptr<const Dispatcher> router_;
    Limits limits_;
    std::shared_ptr<ConnectionSet> connections_;
    nghttp2_session* session_ = nullptr;
    std::list<H2Stream> streams_;
    std::unordered_map<std::int32_t, std::list<H2Stream>::iterator> by_id_;
    asio::steady_timer deadline_timer_;
    asio::steady_timer idle_timer_;
    std::chrono::steady_clock::time_point idle_since_;
    asio::steady_timer linger_timer_;
    asio::steady_timer goaway_timer_;  // from the shutdown notice to the final GOAWAY
    std::array<std::uint8_t, read_size> input_;
    std::string output_;
    std::size_t id_ = 0;
    std::int32_t highest_stream_ = -1;  // the highest client stream identifier in a HEADERS so far
    std::vector<std::pair<std::int32_t, std::int32_t>> skipped_;
    std::optional<std::uint32_t> verdict_;  // a connection error the session's own checks found
    PriorityScan priority_scan_;
    bool deadline_armed_ = false;
    std::chrono::steady_clock::time_point armed_for_;
    unsigned arms_ = 0;
    bool authorised_ = false;  // a stream with the valid token has come
    bool idle_armed_ = false;
    bool reading_ = false;
    bool writing_ = false;
    bool in_receive_ = false;
    bool stopping_ = false;
    bool finishing_ = false;
    bool closed_ = false;
};

template <class Stream>
class H2Transport final : public H2Session {
public:
    H2Transport(Stream stream, beast::flat_buffer buffer, std::shared_ptr<const Dispatcher> router,
                const Limits& limits, std::shared_ptr<ConnectionSet> connections)
        : H2Session(stream.get_executor(), std::move(buffer), std::move(router), limits, std::move(connections)),
          stream_(std::move(stream)),
          read_(this, &H2Transport::attempt, &H2Transport::read_done) {}

private:
    // Through SocketRead: no read is tried that the last one showed would find the socket empty.
    void async_read_some(asio::mutable_buffer buffer) override {
        into_ = buffer;
        read_.start(socket_of(stream_), shared_from_this());
    }

    static ReadFound attempt(void* self, beast::error_code& ec) {
        auto& transport = *static_cast<H2Transport*>(self);
        return read_some(transport.stream_, transport.into_.data(), transport.into_.size(), transport.got_, ec);
    }

    static void read_done(void* self, const beast::error_code& ec) {
        auto& transport = *static_cast<H2Transport*>(self);
        // OpenSSL has to send something first and the socket takes nothing now: the read goes on
        // once it does.
        if (ec == asio::error::would_block) {
            return wait_to_write(
                transport.stream_,
                [self = std::static_pointer_cast<H2Transport>(transport.shared_from_this())](beast::error_code ec) {
                    if (ec) return self->on_read(ec, 0);
                    self->async_read_some(self->into_);
                });
        }
        transport.on_read(ec, std::exchange(transport.got_, 0));
    }

    // Written at once when the socket takes it; the next write the session asks for on completion
    // is taken in the same loop (no nesting).
    void async_write(asio::const_buffer buffer) override {
        pending_ = buffer;
        if (in_write_loop_) {
            again_ = true;
            return;
        }
        write_loop();
    }

    void write_loop() {
        in_write_loop_ = true;
        do {
            again_ = false;
            beast::error_code ec;
            std::array<asio::const_buffer, 1> buffers{pending_};
            pending_ += write_some(stream_, buffers, ec);
            if (ec == asio::error::would_block || (!ec && pending_.size() > 0)) {
                in_write_loop_ = false;
                wait_to_write(stream_, [self = shared_from_this(), this](beast::error_code ec) {
                    if (ec) return on_written(ec);
                    write_loop();
                });
                return;
            }
            on_written(ec);
        } while (again_);
        in_write_loop_ = false;
    }

    void shutdown_send() override {
        beast::error_code ignored;
        socket_of(stream_).shutdown(tcp::socket::shutdown_send, ignored);
    }

    void close_socket() override {
        beast::error_code ignored;
        auto& socket = socket_of(stream_);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    Stream stream_;
    SocketRead read_;
    asio::mutable_buffer into_;
    std::size_t got_ = 0;
    asio::const_buffer pending_;
    bool in_write_loop_ = false;
    bool again_ = false;
};

}  // namespace

std::shared_ptr<Connection> serve_h2(tcp::socket socket, beast::flat_buffer buffer,
                                     std::shared_ptr<const Dispatcher> router, const Limits& limits,
                                     const std::shared_ptr<ConnectionSet>& connections) {
    auto session = std::make_shared<H2Transport<tcp::socket>>(std::move(socket), std::move(buffer), std::move(router),
                                                              limits, connections);
    session->start();
    return session;
}

std::shared_ptr<Connection> serve_h2(TlsSocket stream, std::shared_ptr<const Dispatcher> router, const Limits& limits,
                                     const std::shared_ptr<ConnectionSet>& connections) {
    auto session = std::make_shared<H2Transport<TlsSocket>>(std::move(stream), beast::flat_buffer(), std::move(router),
                                                            limits, connections);
    session->start();
    return session;
}

}  // namespace tessaro::http
