#include "http/h1_session.hpp"

#include <openssl/ssl.h>

#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/http.hpp>
#include <boost/system/errc.hpp>
#include <cstring>
#include <new>
#include <optional>

#include "http/connection_timer.hpp"
#include "http/read_buffer.hpp"
#include "http/response_headers.hpp"
#include "http/spare_blocks.hpp"
#include "http/transport.hpp"
#include "in_place_text.hpp"
#include "metrics.hpp"
#include "platform/per_thread.hpp"

namespace tessaro::http {
namespace beast = boost::beast;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The response head, byte for byte as Beast's serializer writes it for these fields: the status
// line, Date, Content-Type and Allow when set, Connection: close when the connection ends, and
// Content-Length. Written in place into room sized for it (one size check instead of one per piece).
void append_head(std::string& out, const Response& response, bool keep_alive) {
    using namespace std::string_view_literals;
    const std::string_view reason = beast::http::obsolete_reason(static_cast<beast::http::status>(response.status));
    const std::string_view date = http_date();
    constexpr std::size_t digits = InPlaceText::number_room;
    std::size_t room = "HTTP/1.1 "sv.size() + digits + 1 + reason.size() + "\r\nDate: "sv.size() + date.size() +
                       "\r\nContent-Type: "sv.size() + response.content_type.size() + "\r\nAllow: "sv.size() +
                       response.allow.size() + "\r\nConnection: close"sv.size() + "\r\nContent-Length: "sv.size() +
                       digits + "\r\n\r\n"sv.size();
    for (const auto& [name, value] : response.headers) room += 4 + name.size() + value.size();
    const std::size_t before = out.size();
    out.resize_and_overwrite(before + room, [&](char* begin, std::size_t) {
        InPlaceText head(begin + before, room);
        head.text("HTTP/1.1 "sv);
        head.number(response.status);
        head.put(' ');
        head.text(reason);
        head.text("\r\nDate: "sv);
        head.text(date);
        if (!response.content_type.empty()) {
            head.text("\r\nContent-Type: "sv);
            head.text(response.content_type);
        }
        if (!response.allow.empty()) {
            head.text("\r\nAllow: "sv);
            head.text(response.allow);
        }
        for (const auto& [name, value] : response.headers) {
            head.text("\r\n"sv);
            head.text(name);
            head.text(": "sv);
            head.text(value);
        }
        if (!keep_alive) head.text("\r\nConnection: close"sv);
        head.text("\r\nContent-Length: "sv);
        head.number(response.body.size());
        head.text("\r\n\r\n"sv);
        return static_cast<std::size_t>(head.at() - begin);
    });
}

// A request parser that keeps only what the session passes on: the request line, the
// Authorization, Origin and Expect headers, and the body. Beast's message parser would store every header
// field (one allocation each) for nobody to read. The body grows as its bytes arrive: Beast's
// string_body reserves the declared Content-Length up front, so a client could make the service
// take the body limit of memory for every connection with a few bytes. A refused allocation fails
// the body with errc::not_enough_memory instead of throwing through the parser.
class RequestParser final : public beast::http::basic_parser<true> {
public:
    beast::http::verb verb = beast::http::verb::unknown;
    std::string method;
    std::string target;
    int version = 11;
    // The first Authorization and Origin headers: views into the buffer the head was parsed from,
    // valid until that buffer is changed (the head is judged and taken before).
    std::optional<std::string_view> authorization;
    std::optional<std::string_view> origin;
    bool expects_continue = false;  // the first Expect header asks for 100-continue
    std::string body;

private:
    void on_request_impl(beast::http::verb verb_, beast::string_view method_, beast::string_view target_, int version_,
                         beast::error_code&) override {
        verb = verb_;
        method.assign(method_.data(), method_.size());
        target.assign(target_.data(), target_.size());
        version = version_;
    }

    void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}

    void on_field_impl(beast::http::field name, beast::string_view, beast::string_view value,
                       beast::error_code&) override {
        if (name == beast::http::field::authorization && !authorization) {
            authorization.emplace(value.data(), value.size());
        } else if (name == beast::http::field::origin && !origin) {
            origin.emplace(value.data(), value.size());
        } else if (name == beast::http::field::expect && !expect_seen_) {
            expect_seen_ = true;
            expects_continue = beast::http::token_list{value}.exists("100-continue");
        }
    }

    void on_header_impl(beast::error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, beast::error_code&) override {}
    std::size_t on_body_impl(beast::string_view data, beast::error_code& ec) override { return append(data, ec); }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view data, beast::error_code& ec) override {
        return append(data, ec);
    }
    void on_finish_impl(beast::error_code&) override {}

    std::size_t append(beast::string_view data, beast::error_code& ec) {
        try {
            body.append(data.data(), data.size());
        } catch (const std::bad_alloc&) {
            ec = make_error_code(boost::system::errc::not_enough_memory);
            return 0;
        }
        return data.size();
    }

    bool expect_seen_ = false;
};

// What a request needs from its first byte until its answer is out; an idle connection holds none
// of it (taken from the thread's spares).
struct Exchange {
    ReadBuffer buffer;  // what has been read and not parsed yet (held while bytes are in it)
    std::optional<RequestParser> parser;
    Request request;
    std::chrono::steady_clock::time_point request_deadline;
    std::string output;  // what the socket has not taken yet of the answer's head (and short body)
    std::string body;    // a long body being written
    std::size_t output_at = 0;
    std::size_t body_at = 0;
};

struct GiveBack {
    void operator()(Exchange* exchange) const noexcept {
        exchange->~Exchange();
        SpareBlocks<sizeof(Exchange)>::give(exchange);
    }
};
using ExchangePtr = std::unique_ptr<Exchange, GiveBack>;

ExchangePtr take_exchange() {
    void* block = SpareBlocks<sizeof(Exchange)>::take();
    try {
        return ExchangePtr(new (block) Exchange);
    } catch (...) {
        SpareBlocks<sizeof(Exchange)>::give(block);
        throw;
    }
}

template <class Stream>
class H1Session final : public Connection, public std::enable_shared_from_this<H1Session<Stream>> {
public:
    H1Session(Stream stream, std::string_view received, std::shared_ptr<const Serving> serving)
        : stream_(std::move(stream)),
          serving_(std::move(serving)),
          timer_(stream_.get_executor(), this, &H1Session::timer_expired),
          read_(this, &H1Session::attempt, &H1Session::read_done) {
        if (!received.empty()) {
            auto& buffer = exchange().buffer;
            auto room = buffer.prepare(received.size());
            std::memcpy(room.data(), received.data(), received.size());
            buffer.commit(received.size());
        }
        metrics::connection_opened(metrics::Protocol::http1);
    }

    ~H1Session() override {
        if (id_) serving_->connections->remove(id_);
        metrics::connection_closed(metrics::Protocol::http1);
    }

    void start() {
        id_ = serving_->connections->adopt(this->weak_from_this());
        if (auto ending = serving_->connections->ending()) stop(*ending);
        asio::dispatch(stream_.get_executor(),
                       [self = this->shared_from_this()] { self->guarded([&] { self->read_header(); }); });
    }

    // A request already received (read, or waiting in the socket) is answered first, as the
    // connection's last. An idle connection waits a moment for a request its client may be
    // sending already, and answers it as its last.
    void stop(Ending) override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            self->stopping_ = true;
            if (self->idle_ && !self->closing_) self->set_deadline(Wait::idle, self->limits().handover_idle);
        });
    }

    void make_room() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            if (self->closing_) return self->close();  // the last answer is out
            if (self->authorised_) return self->close_if_nothing_received();
            // Without the token: what has come already is read; the connection closes as soon as
            // it would wait for more, unless that is a whole head with the valid token.
            self->making_room_ = true;
            if (!self->read_.pending()) return;
            self->checking_idle_ = true;
            beast::error_code ignored;
            socket_of(self->stream_).cancel(ignored);
        });
    }

    void abort() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->close(); });
    }

private:
    enum class Wait { head, idle, request, body };

    const Limits& limits() const { return serving_->limits; }

    // Every entry from the event loop: an allocation the memory limit refuses ends the request
    // concerned with a 500 answer (or, when none is being read or handled, closes this
    // connection), and nothing else.
    template <class F>
    void guarded(F&& f) {
        try {
            f();
        } catch (const std::bad_alloc&) {
            refused();
        }
    }

    void refused() {
        try {
            if (in_request_ && !answered_) return write(Response{500, {}, {}, {}}, false);
        } catch (const std::bad_alloc&) {
        }
        close();
    }

    // Between requests, the connection closes unless bytes of a next request have come. A read
    // in progress may hold such bytes without having delivered them: it is cancelled, and its
    // completion decides (on_read).
    void close_if_nothing_received() {
        if (!idle_ || closing_) return;
        if (read_.pending()) {
            checking_idle_ = true;
            beast::error_code ignored;
            socket_of(stream_).cancel(ignored);
            return;
        }
        if (nothing_received()) close();
    }

    bool nothing_received() { return buffered() == 0 && nothing_waiting(); }

    // Bytes read and not parsed yet.
    std::size_t buffered() const { return exchange_ ? exchange_->buffer.size() : 0; }

    // No bytes wait in the socket (nor, with TLS, in OpenSSL's buffer).
    bool nothing_waiting() {
        beast::error_code ec;
        if constexpr (!plain) {
            if (SSL_has_pending(stream_.native_handle())) return false;
        }
        return socket_of(stream_).available(ec) == 0;
    }

    // A connection without the token stands as unproven all along; one with it is idle between
    // requests and busy while one is in progress.
    void set_idle(bool idle) {
        idle_ = idle;
        if (authorised_)
            this->standing.store(idle ? Standing::idle : Standing::busy, std::memory_order_relaxed);
        else
            this->standing.store(Standing::unproven, std::memory_order_relaxed);
    }

    void read_header() {
        in_request_ = false;
        set_idle(buffered() == 0);
        // A new connection's first head must arrive within the head limit; between requests the
        // connection may stay idle for the idle limit, then the head limit runs from its first byte.
        if (idle_ && stopping_)
            set_deadline(Wait::idle, limits().handover_idle);
        else if (idle_ && served_ > 0)
            set_deadline(Wait::idle, limits().idle);
        else
            set_deadline(Wait::head, limits().head);
        reading_body_ = false;
        // The request's state is taken when its first bytes are there.
        end_exchange();
        parse();
    }

    // The request is over: its state goes, unless bytes of the next one are read already.
    void end_exchange() {
        if (buffered() == 0) return exchange_.reset();
        auto& buffer = exchange_->buffer;
        Exchange next;
        std::swap(next.buffer, buffer);
        *exchange_ = std::move(next);
    }

    Exchange& exchange() {
        if (!exchange_) exchange_ = take_exchange();
        return *exchange_;
    }

    RequestParser& parser() {
        auto& exchange = this->exchange();
        if (!exchange.parser) {
            exchange.parser.emplace();
            exchange.parser->header_limit(64 * 1024);
            exchange.parser->body_limit(boost::none);
        }
        return *exchange.parser;
    }

    // Feeds what the buffer holds to the parser and reads more until the head (or, with
    // reading_body_, the whole message) is parsed, as Beast's read operations do.
    void parse() {
        while (buffered() > 0) {
            beast::error_code ec;
            auto& parser = this->parser();
            auto used = parser.put(exchange_->buffer.data(), ec);
            exchange_->buffer.consume(used);
            if (ec == beast::http::error::need_more) break;
            if (ec) return parsed(ec);
            if (reading_body_ ? parser.is_done() : parser.is_header_done()) return parsed({});
            if (used == 0) break;
        }
        if (exchange_ && exchange_->parser &&
            (reading_body_ ? exchange_->parser->is_done() : exchange_->parser->is_header_done()))
            return parsed({});
        read_more();
    }

    // The next bytes come through SocketRead: no buffer is held while nothing has arrived, and no
    // read is tried that the last one showed would find the socket empty.
    void read_more() {
        if (making_room_ && !authorised_ && nothing_waiting()) return close();
        if (reading_body_ && !closing_) set_body_deadline();
        if (buffered() == 0) release_buffer();
        read_.start(socket_of(stream_), this->shared_from_this());
    }

    // Called inside the reactor (SocketRead): reads into the buffer, taking it first if needed.
    static ReadFound attempt(void* self, beast::error_code& ec) {
        return static_cast<H1Session*>(self)->attempt_read(ec);
    }

    ReadFound attempt_read(beast::error_code& ec) noexcept {
        last_read_ = 0;
        try {
            // A head is read into the room the buffer has (a block of the usual size when it has
            // none); a body in larger reads.
            auto& buffer = exchange().buffer;
            std::size_t free = buffer.capacity() - buffer.size();
            std::size_t least = reading_body_ ? body_read / 4 : 1;
            std::size_t space = free >= least ? free : reading_body_ ? body_read : read_block;
            auto room = buffer.prepare(space);
            auto found = read_some(stream_, room.data(), room.size(), last_read_, ec);
            buffer.commit(last_read_);
            // Nothing came: an exchange that holds no request yet goes again.
            if (found == ReadFound::nothing && buffer.size() == 0) {
                if (exchange_->parser)
                    release_buffer();
                else
                    exchange_.reset();
            }
            return found;
        } catch (const std::bad_alloc&) {
            ec = make_error_code(boost::system::errc::not_enough_memory);
            return ReadFound::ended;
        }
    }

    static void read_done(void* self, const beast::error_code& ec) {
        auto& session = *static_cast<H1Session*>(self);
        session.guarded([&] { session.on_read(ec); });
    }

    void release_buffer() {
        if (!exchange_) return;
        exchange_->buffer.clear();
        exchange_->buffer.shrink_to_fit();
    }

    void on_read(beast::error_code ec) {
        std::size_t size = std::exchange(last_read_, 0);
        if (ec == boost::system::errc::not_enough_memory) return refused();
        // OpenSSL has to send something first (a key update it answers) and the socket takes
        // nothing now: the read goes on once it does.
        if (ec == asio::error::would_block) {
            return wait_to_write(stream_, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec) return self->close();
                self->guarded([&] { self->read_more(); });
            });
        }
        if (std::exchange(checking_idle_, false) && ec == asio::error::operation_aborted && !closing_) {
            if (nothing_received()) return close();
            return read_more();
        }
        if (closing_) {  // after the last answer: dropped until the client closes
            if (exchange_) exchange_->buffer.consume(exchange_->buffer.size());
            if (ec) return close();
            return read_more();
        }
        if (idle_ && size > 0 && !reading_body_) {
            set_idle(false);
            set_deadline(Wait::head, limits().head);
        }
        if (ec == asio::error::eof) {
            if (!exchange_ || !exchange_->parser || !exchange_->parser->got_some())
                return parsed(beast::http::error::end_of_stream);
            ec = {};
            exchange_->parser->put_eof(ec);
            return parsed(ec);
        }
        if (ec) return parsed(ec);
        parse();
    }

    void parsed(beast::error_code ec) {
        if (reading_body_)
            on_body(ec);
        else
            on_header(ec);
    }

    void on_header(beast::error_code ec) {
        set_idle(false);
        if (ec) {
            head_request_ = false;
            // A malformed request head gets a 400; a closed connection nothing.
            if (ec != beast::http::error::end_of_stream && ec != asio::error::eof &&
                ec != asio::error::operation_aborted && ec != asio::error::connection_reset &&
                ec != asio::ssl::error::stream_truncated && !stopping_)
                return write(Response{400, {}, {}, {}}, false);
            return close();
        }
        auto& head = *exchange_->parser;
        auto& request = exchange_->request;
        request = Request{};
        if (head.version == 10) request.protocol = "HTTP/1.0";
        if (head.origin) request.origin.emplace(*head.origin);
        head.origin.reset();
        head_request_ = head.verb == beast::http::verb::head;
        keep_alive_ = head.keep_alive();
        answered_ = false;
        in_request_ = true;
        ++generation_;
        ++served_;
        exchange_->request_deadline = std::chrono::steady_clock::now() + limits().request_time;
        set_deadline_at(Wait::request, exchange_->request_deadline);

        auto admission = serving_->router->admit(Head{head.method, head.target, head.authorization});
        if (admission.authorised) authorised_ = true;
        request.method = std::move(head.method);
        request.target = std::move(head.target);
        request.authorised = admission.authorised;
        if (!admission.authorised && head.authorization) request.authorization.emplace(*head.authorization);
        head.authorization.reset();
        set_idle(false);
        bool has_body = head.chunked() || (head.content_length() && *head.content_length() > 0);
        if (admission.takes_body && head.content_length() && *head.content_length() > limits().body) {
            request.body_state = BodyState::too_large;
            keep_alive_ = false;
            return dispatch();
        }
        // No body wanted, or none read without the token: the router answers from the head.
        if (!admission.takes_body || !admission.authorised) {
            request.body_state = BodyState::skipped;
            if (has_body && !head.is_done()) keep_alive_ = false;  // the unread body ends the connection
            return dispatch();
        }
        head.body_limit(limits().body);
        // An HTTP/1.0 client's expectation is ignored: it gets no interim answer (RFC 9110, 10.1.1).
        if (head.expects_continue && head.version >= 11 && !head.is_done()) {
            constexpr std::string_view interim = "HTTP/1.1 100 Continue\r\n\r\n";
            return send(interim, {}, After::interim);
        }
        read_body();
    }

    void read_body() {
        reading_body_ = true;
        parse();
    }

    void on_body(beast::error_code ec) {
        if (answered_) return;  // cut off by the time limit meanwhile: the 408 ends the connection
        reading_body_ = false;
        set_deadline_at(Wait::request, exchange_->request_deadline);
        auto& request = exchange_->request;
        if (ec == beast::http::error::body_limit) {
            request.body_state = BodyState::too_large;
            keep_alive_ = false;
        } else if (ec == boost::system::errc::not_enough_memory) {
            request.body_state = BodyState::refused;
            request.body = std::string();
            keep_alive_ = false;
        } else if (ec) {
            request.body_state = BodyState::failed;
            request.body_error = "error reading a body from connection: " + ec.message();
            keep_alive_ = false;
        } else {
            request.body = std::move(exchange_->parser->body);
        }
        dispatch();
    }

    // The answer comes on this connection's strand: an answer the router gives at once (on this
    // thread, within the call: the front steps and the routes that answer from memory) is written
    // straight away; one from the pool for blocking work comes through the connection's executor.
    void dispatch() {
        if (buffered() == 0) release_buffer();  // held again when the next request comes
        struct Answering {
            explicit Answering(H1Session* session) : outer(std::exchange(answering, session)) {}
            ~Answering() { answering = outer; }
            H1Session* outer;
        } answering_here(this);
        serving_->router->dispatch(std::move(exchange_->request), [self = this->shared_from_this(),
                                                                   generation =
                                                                       generation_](Response&& response) mutable {
            if (answering == self.get()) {
                if (generation == self->generation_ && !self->answered_)
                    self->guarded([&] { self->write(std::move(response), self->keep_alive_); });
                return;
            }
            auto executor = self->stream_.get_executor();
            asio::dispatch(executor, [self = std::move(self), generation, response = std::move(response)]() mutable {
                if (generation == self->generation_ && !self->answered_)
                    self->guarded([&] { self->write(std::move(response), self->keep_alive_); });
            });
        });
    }

    // One timer per connection for the current deadline (a head to arrive, an idle connection,
    // a request being handled). It is moved on when it fires early and re-armed only when a
    // deadline comes earlier than the one it waits for, so most requests cost no timer operation.
    void set_deadline(Wait wait, std::chrono::steady_clock::duration limit) {
        set_deadline_at(wait, std::chrono::steady_clock::now() + limit);
    }

    void set_deadline_at(Wait wait, std::chrono::steady_clock::time_point deadline) {
        if (lingering_) return;  // the connection closes when the linger ends
        wait_ = wait;
        deadline_ = deadline;
        if (!timer_armed_ || deadline_ < armed_for_) arm_timer();
    }

    // While a body is read, the next bytes must come within the body idle limit (and the whole
    // request within its time limit).
    void set_body_deadline() {
        auto idle_until = std::chrono::steady_clock::now() + limits().body_idle;
        auto request_deadline = exchange().request_deadline;
        if (idle_until < request_deadline)
            set_deadline_at(Wait::body, idle_until);
        else
            set_deadline_at(Wait::request, request_deadline);
    }

    void arm_timer() {
        timer_armed_ = true;
        armed_for_ = deadline_;
        timer_.wait_until(deadline_, this->shared_from_this());  // in place of a wait pending
    }

    static void timer_expired(void* self, unsigned arm) {
        auto& session = *static_cast<H1Session*>(self);
        if (session.timer_.direct()) return session.on_timer(arm);
        asio::dispatch(session.stream_.get_executor(),
                       [self = session.shared_from_this(), arm] { self->on_timer(arm); });
    }

    void on_timer(unsigned arm) {
        if (!timer_.current(arm)) return;  // replaced by an earlier deadline
        timer_armed_ = false;
        if (lingering_) return close();
        if (closing_) return;
        guarded([&] {
            if (std::chrono::steady_clock::now() < deadline_) return arm_timer();
            on_deadline();
        });
    }

    void on_deadline() {
        if (wait_ == Wait::request || wait_ == Wait::body) return on_time_limit();
        close();  // no request head in time, or idle for too long: the connection ends without an answer
    }

    // The request took longer than the limit: 408 with an empty body, and the connection ends.
    void on_time_limit() {
        if (answered_) return;
        write(Response{408, {}, {}, {}}, false);
    }

    // What follows when the bytes being written are out.
    enum class After { answer, last_answer, interim };

    void write(Response&& response, bool keep_alive) {
        answered_ = true;
        keep_alive = keep_alive && !stopping_;
        // The head is made in a buffer of the thread; a short body joins it (one buffer: one TLS
        // record); a long one (a download) is sent from where it is instead of being copied.
        static platform::PerThread<std::string> heads;
        std::string& head = heads.get();
        head.clear();
        append_head(head, response, keep_alive);
        auto& exchange = this->exchange();
        bool separate = !head_request_ && response.body.size() > joined_body;
        if (separate)
            exchange.body = std::move(response.body);
        else if (!head_request_)
            head += response.body;
        send(head, exchange.body, keep_alive ? After::answer : After::last_answer);
    }

    // Writes `first` then `second` (the session's body_, or nothing). Usually the socket takes all
    // at once; what it does not take is kept in the session until it does.
    void send(std::string_view first, std::string_view second, After after) {
        after_ = after;
        std::size_t written = 0;
        if (depth_ < max_depth) {
            beast::error_code ec;
            std::array<asio::const_buffer, 2> buffers{asio::buffer(first), asio::buffer(second)};
            written = write_some(stream_, buffers, ec);
            if (ec && ec != asio::error::would_block) return close();
            if (written == first.size() + second.size()) {
                ++depth_;
                written_all();
                --depth_;
                return;
            }
        }
        auto& exchange = this->exchange();
        exchange.output.assign(first.substr(std::min(written, first.size())));
        exchange.output_at = 0;
        exchange.body_at = written > first.size() ? written - first.size() : 0;
        if (depth_ >= max_depth && written == 0) {
            // Answers given at once to pipelined requests: the next is written from the event loop.
            asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->write_rest(); });
            return;
        }
        wait_for_room();
    }

    void wait_for_room() {
        wait_to_write(stream_, [self = this->shared_from_this()](beast::error_code ec) {
            if (ec) return self->close();
            self->guarded([&] { self->write_rest(); });
        });
    }

    void write_rest() {
        beast::error_code ec;
        auto& exchange = this->exchange();
        std::array<asio::const_buffer, 2> buffers{asio::buffer(exchange.output) + exchange.output_at,
                                                  asio::buffer(exchange.body) + exchange.body_at};
        std::size_t left = bytes_in(buffers);
        std::size_t written = write_some(stream_, buffers, ec);
        if (ec && ec != asio::error::would_block) return close();
        if (written == left) {
            exchange.output = std::string();
            return written_all();
        }
        std::size_t from_output = std::min(written, exchange.output.size() - exchange.output_at);
        exchange.output_at += from_output;
        exchange.body_at += written - from_output;
        wait_for_room();
    }

    void written_all() {
        if (after_ != After::interim) end_exchange();  // a download's memory goes at once
        switch (after_) {
            case After::interim:
                return read_body();
            case After::last_answer:
                return close_after_answer();
            case After::answer:
                return read_header();
        }
    }

    // The answer is out, but the client may still be sending (e.g. the rest of a body over the
    // limit): closing now would reset the connection and could destroy the answer before the
    // client reads it. So the sending side closes first, and what arrives is dropped until the
    // client closes too, for at most a moment.
    void close_after_answer() {
        closing_ = true;
        this->standing.store(Standing::idle, std::memory_order_relaxed);
        beast::error_code ignored;
        auto& socket = socket_of(stream_);
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        lingering_ = true;
        timer_.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(2), this->shared_from_this());
        if (!read_.pending()) read_more();
    }

    void close() {
        closing_ = true;
        timer_.cancel();
        beast::error_code ignored;
        auto& socket = socket_of(stream_);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    // The session whose dispatch() this thread is in.
    static inline thread_local H1Session* answering = nullptr;

    static constexpr bool plain = std::is_same_v<Stream, tcp::socket>;
    // Answers written at once (pipelined requests answered at once) nest at most this deep; the
    // next is then written from the event loop.
    static constexpr int max_depth = 8;
    // Bodies up to this size are copied behind the head; longer ones are written from their own string.
    static constexpr std::size_t joined_body = 16 * 1024;
    // What one read of a body takes at most.
    static constexpr std::size_t body_read = 64 * 1024;

    Stream stream_;
    std::shared_ptr<const Serving> serving_;  // routes, limits and the connection set
    ConnectionTimer timer_;
    SocketRead read_;
    Wait wait_ = Wait::head;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point armed_for_;
    std::size_t served_ = 0;
    std::size_t last_read_ = 0;  // bytes the last read attempt took
    ExchangePtr exchange_;       // while a request is read, handled or answered
    std::size_t id_ = 0;
    unsigned generation_ = 0;
    After after_ = After::answer;
    bool head_request_ = false;
    bool keep_alive_ = true;
    bool answered_ = false;
    bool in_request_ = false;  // a request head is parsed and not yet answered
    bool idle_ = true;
    bool stopping_ = false;
    bool reading_body_ = false;
    bool timer_armed_ = false;
    bool lingering_ = false;  // the last answer is out: the timer closes the connection
    bool closing_ = false;
    bool checking_idle_ = false;  // a read was cancelled to see whether a request has come
    bool authorised_ = false;     // a request head with the valid token has come
    bool making_room_ = false;    // asked to make room before the token was shown
    int depth_ = 0;
};

}  // namespace

std::shared_ptr<Connection> serve_h1(tcp::socket socket, const beast::flat_buffer& received,
                                     std::shared_ptr<const Serving> serving) {
    auto bytes = received.data();
    auto session = std::make_shared<H1Session<tcp::socket>>(
        std::move(socket), std::string_view(static_cast<const char*>(bytes.data()), bytes.size()), std::move(serving));
    session->start();
    return session;
}

std::shared_ptr<Connection> serve_h1(TlsSocket stream, std::shared_ptr<const Serving> serving) {
    auto session = std::make_shared<H1Session<TlsSocket>>(std::move(stream), std::string_view(), std::move(serving));
    session->start();
    return session;
}

}  // namespace tessaro::http
