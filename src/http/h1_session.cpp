#include "http/h1_session.hpp"

#include <openssl/ssl.h>

#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>
#include <boost/system/errc.hpp>
#include <charconv>
#include <new>
#include <optional>

#include "http/response_headers.hpp"
#include "metrics.hpp"

namespace tessaro::http {
namespace beast = boost::beast;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

namespace {

tcp::socket& socket_of(tcp::socket& stream) { return stream; }
tcp::socket& socket_of(TlsStream& stream) { return stream.next_layer(); }

void append_number(std::string& out, std::size_t number) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// The response head, byte for byte as Beast's serializer writes it for these fields: the status
// line, Date, Content-Type and Allow when set, Connection: close when the connection ends, and
// Content-Length.
void append_head(std::string& out, const Response& response, bool keep_alive) {
    out += "HTTP/1.1 ";
    append_number(out, response.status);
    out += ' ';
    out += beast::http::obsolete_reason(static_cast<beast::http::status>(response.status));
    out += "\r\nDate: ";
    out += http_date();
    if (!response.content_type.empty()) {
        out += "\r\nContent-Type: ";
        out += response.content_type;
    }
    if (!response.allow.empty()) {
        out += "\r\nAllow: ";
        out += response.allow;
    }
    for (const auto& [name, value] : response.headers) {
        out += "\r\n";
        out += name;
        out += ": ";
        out += value;
    }
    if (!keep_alive) out += "\r\nConnection: close";
    out += "\r\nContent-Length: ";
    append_number(out, response.body.size());
    out += "\r\n\r\n";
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
    std::optional<std::string> authorization;  // the first Authorization header
    std::optional<std::string> origin;         // the first Origin header
    bool expects_continue = false;             // the first Expect header asks for 100-continue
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

template <class Stream>
class H1Session final : public Connection, public std::enable_shared_from_this<H1Session<Stream>> {
public:
    H1Session(Stream stream, beast::flat_buffer buffer, std::shared_ptr<const Dispatcher> router, Limits limits,
              std::shared_ptr<ConnectionSet> connections)
        : stream_(std::move(stream)),
          buffer_(std::move(buffer)),
          router_(std::move(router)),
          limits_(limits),
          connections_(std::move(connections)),
          timer_(stream_.get_executor()) {
        metrics::connection_opened(metrics::Protocol::http1);
    }

    ~H1Session() override {
        if (id_) connections_->remove(id_);
        metrics::connection_closed(metrics::Protocol::http1);
    }

    void start() {
        id_ = connections_->adopt(this->weak_from_this());
        if (auto ending = connections_->ending()) stop(*ending);
        if constexpr (plain) {
            beast::error_code ignored;
            stream_.non_blocking(true, ignored);
        }
        asio::dispatch(stream_.get_executor(),
                       [self = this->shared_from_this()] { self->guarded([&] { self->read_header(); }); });
    }

    // A request already received (read, or waiting in the socket) is answered first, as the
    // connection's last. An idle connection waits a moment for a request its client may be
    // sending already, and answers it as its last.
    void stop(Ending) override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            self->stopping_ = true;
            if (self->idle_ && !self->closing_) self->set_deadline(Wait::idle, self->limits_.handover_idle);
        });
    }

    void make_room() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            if (self->closing_) return self->close();  // the last answer is out
            if (self->authorised_) return self->close_if_nothing_received();
            // Without the token: what has come already is read; the connection closes as soon as
            // it would wait for more, unless that is a whole head with the valid token.
            self->making_room_ = true;
            if (!self->read_pending_) return;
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
        if (read_pending_) {
            checking_idle_ = true;
            beast::error_code ignored;
            socket_of(stream_).cancel(ignored);
            return;
        }
        if (nothing_received()) close();
    }

    bool nothing_received() { return buffer_.size() == 0 && nothing_waiting(); }

    // No bytes wait in the socket (nor, with TLS, decrypted in the stream).
    bool nothing_waiting() {
        beast::error_code ec;
        if constexpr (!plain) {
            if (SSL_pending(stream_.native_handle()) > 0) return false;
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
        set_idle(buffer_.size() == 0);
        // A new connection's first head must arrive within the head limit; between requests the
        // connection may stay idle for the idle limit, then the head limit runs from its first byte.
        if (idle_ && stopping_)
            set_deadline(Wait::idle, limits_.handover_idle);
        else if (idle_ && served_ > 0)
            set_deadline(Wait::idle, limits_.idle);
        else
            set_deadline(Wait::head, limits_.head);
        parser_.emplace();
        parser_->header_limit(64 * 1024);
        parser_->body_limit(boost::none);
        reading_body_ = false;
        parse();
    }

    // Feeds what the buffer holds to the parser and reads more until the head (or, with
    // reading_body_, the whole message) is parsed, as Beast's read operations do.
    void parse() {
        while (buffer_.size() > 0) {
            beast::error_code ec;
            auto used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == beast::http::error::need_more) break;
            if (ec) return parsed(ec);
            if (reading_body_ ? parser_->is_done() : parser_->is_header_done()) return parsed({});
            if (used == 0) break;
        }
        if (reading_body_ ? parser_->is_done() : parser_->is_header_done()) return parsed({});
        read_more();
    }

    void read_more() {
        if (making_room_ && !authorised_ && nothing_waiting()) return close();
        if (reading_body_ && !closing_) set_body_deadline();
        read_pending_ = true;
        auto space = std::clamp<std::size_t>(buffer_.capacity() - buffer_.size(), 512, 65536);
        // Asio tries the read at once: after an answer that read mostly finds the socket empty
        // (EAGAIN) and Asio then waits for the reactor. Waiting first (async_wait) would trade that
        // read for an epoll_ctl re-arming the socket, one system call for another.
        stream_.async_read_some(buffer_.prepare(space),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t size) {
                                    self->guarded([&] { self->on_read(ec, size); });
                                });
    }

    void on_read(beast::error_code ec, std::size_t size) {
        read_pending_ = false;
        buffer_.commit(size);
        if (std::exchange(checking_idle_, false) && ec == asio::error::operation_aborted && !closing_) {
            if (nothing_received()) return close();
            return read_more();
        }
        if (closing_) {  // after the last answer: dropped until the client closes
            buffer_.consume(buffer_.size());
            if (ec) return close();
            return read_more();
        }
        if (idle_ && size > 0 && !reading_body_) {
            set_idle(false);
            set_deadline(Wait::head, limits_.head);
        }
        if (ec == asio::error::eof) {
            if (!parser_->got_some()) return parsed(beast::http::error::end_of_stream);
            ec = {};
            parser_->put_eof(ec);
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
        auto& head = *parser_;
        request_ = Request{};
        request_.method = std::move(head.method);
        request_.target = std::move(head.target);
        request_.authorization = std::move(head.authorization);
        if (head.version == 10) request_.protocol = "HTTP/1.0";
        request_.origin = std::move(head.origin);
        head_request_ = head.verb == beast::http::verb::head;
        keep_alive_ = head.keep_alive();
        answered_ = false;
        in_request_ = true;
        ++generation_;
        ++served_;
        request_deadline_ = std::chrono::steady_clock::now() + limits_.request_time;
        set_deadline_at(Wait::request, request_deadline_);

        auto admission = router_->admit(request_);
        if (admission.authorised) authorised_ = true;
        set_idle(false);
        bool has_body = parser_->chunked() || (parser_->content_length() && *parser_->content_length() > 0);
        if (admission.takes_body && parser_->content_length() && *parser_->content_length() > limits_.body) {
            request_.body_state = BodyState::too_large;
            keep_alive_ = false;
            return dispatch();
        }
        // No body wanted, or none read without the token: the router answers from the head.
        if (!admission.takes_body || !admission.authorised) {
            request_.body_state = BodyState::skipped;
            if (has_body && !parser_->is_done()) keep_alive_ = false;  // the unread body ends the connection
            return dispatch();
        }
        parser_->body_limit(limits_.body);
        // An HTTP/1.0 client's expectation is ignored: it gets no interim answer (RFC 9110, 10.1.1).
        if (head.expects_continue && head.version >= 11 && !parser_->is_done()) {
            auto continue_ = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            asio::async_write(stream_, asio::buffer(*continue_),
                              [self = this->shared_from_this(), continue_](beast::error_code ec, std::size_t) {
                                  if (ec) return self->close();
                                  self->guarded([&] { self->read_body(); });
                              });
            return;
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
        set_deadline_at(Wait::request, request_deadline_);
        if (ec == beast::http::error::body_limit) {
            request_.body_state = BodyState::too_large;
            keep_alive_ = false;
        } else if (ec == boost::system::errc::not_enough_memory) {
            request_.body_state = BodyState::refused;
            request_.body = std::string();
            keep_alive_ = false;
        } else if (ec) {
            request_.body_state = BodyState::failed;
            request_.body_error = "error reading a body from connection: " + ec.message();
            keep_alive_ = false;
        } else {
            request_.body = std::move(parser_->body);
        }
        dispatch();
    }

    // The answer comes on this connection's strand: at once when the router answers on it, as
    // the front steps and the service routes do.
    void dispatch() {
        router_->dispatch(std::move(request_), [self = this->shared_from_this(),
                                                generation = generation_](Response response) mutable {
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
        wait_ = wait;
        deadline_ = deadline;
        if (!timer_armed_ || deadline_ < armed_for_) arm_timer();
    }

    // While a body is read, the next bytes must come within the body idle limit (and the whole
    // request within its time limit).
    void set_body_deadline() {
        auto idle_until = std::chrono::steady_clock::now() + limits_.body_idle;
        if (idle_until < request_deadline_)
            set_deadline_at(Wait::body, idle_until);
        else
            set_deadline_at(Wait::request, request_deadline_);
    }

    void arm_timer() {
        timer_armed_ = true;
        armed_for_ = deadline_;
        timer_.expires_at(deadline_);  // a wait still pending ends with operation_aborted
        timer_.async_wait([self = this->shared_from_this(), arm = ++arms_](beast::error_code ec) {
            if (arm != self->arms_) return;  // replaced by an earlier deadline
            self->timer_armed_ = false;
            if (ec || self->closing_) return;
            self->guarded([&] {
                if (std::chrono::steady_clock::now() < self->deadline_) return self->arm_timer();
                self->on_deadline();
            });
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

    void write(Response response, bool keep_alive) {
        answered_ = true;
        keep_alive = keep_alive && !stopping_;
        output_.clear();
        append_head(output_, response, keep_alive);
        body_.clear();
        // A short body joins the head (one buffer: one TLS record); a long one (a download) is
        // sent from where it is instead of being copied behind the head.
        if (!head_request_) {
            if (response.body.size() <= joined_body)
                output_ += response.body;
            else
                body_ = std::move(response.body);
        }
        std::size_t written = 0;
        if constexpr (plain) {
            // Usually the whole answer fits into the socket's buffer at once.
            if (depth_ < max_depth) {
                beast::error_code ec;
                written = stream_.write_some(answer_from(0), ec);
                if (ec && ec != asio::error::would_block) return close();
                if (written == output_.size() + body_.size()) {
                    ++depth_;
                    written_all(keep_alive);
                    --depth_;
                    return;
                }
            }
        }
        asio::async_write(stream_, answer_from(written),
                          [self = this->shared_from_this(), keep_alive](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              self->guarded([&] { self->written_all(keep_alive); });
                          });
    }

    // What is left of the answer (head, then a body of its own) after its first `written` bytes.
    std::array<asio::const_buffer, 2> answer_from(std::size_t written) const {
        if (written < output_.size()) return {asio::buffer(output_) + written, asio::buffer(body_)};
        return {asio::buffer(body_) + (written - output_.size()), asio::const_buffer()};
    }

    void written_all(bool keep_alive) {
        body_ = std::string();  // a download's memory goes at once, not with the next answer
        if (!keep_alive) return close_after_answer();
        read_header();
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
        timer_.expires_after(std::chrono::seconds(2));
        timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (!ec) self->close();
        });
        if (!read_pending_) read_more();
    }

    void close() {
        closing_ = true;
        timer_.cancel();
        beast::error_code ignored;
        auto& socket = socket_of(stream_);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    // Answers on plain sockets are written directly when the socket takes them at once; nested
    // calls (pipelined requests answered at once) are bounded by max_depth, then Asio writes.
    static constexpr bool plain = std::is_same_v<Stream, tcp::socket>;
    static constexpr int max_depth = 8;
    // Bodies up to this size are copied behind the head; longer ones are written from their own string.
    static constexpr std::size_t joined_body = 16 * 1024;

    Stream stream_;
    beast::flat_buffer buffer_;
    std::shared_ptr<const Dispatcher> router_;
    Limits limits_;
    std::shared_ptr<ConnectionSet> connections_;
    asio::steady_timer timer_;
    Wait wait_ = Wait::head;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point request_deadline_;
    std::chrono::steady_clock::time_point armed_for_;
    unsigned arms_ = 0;
    std::size_t served_ = 0;
    std::optional<RequestParser> parser_;
    Request request_;
    std::string output_;  // the answer's head, and a short body
    std::string body_;    // a long body
    std::size_t id_ = 0;
    unsigned generation_ = 0;
    bool head_request_ = false;
    bool keep_alive_ = true;
    bool answered_ = false;
    bool in_request_ = false;  // a request head is parsed and not yet answered
    bool idle_ = true;
    bool stopping_ = false;
    bool reading_body_ = false;
    bool timer_armed_ = false;
    bool closing_ = false;
    bool read_pending_ = false;
    bool checking_idle_ = false;  // a read was cancelled to see whether a request has come
    bool authorised_ = false;     // a request head with the valid token has come
    bool making_room_ = false;    // asked to make room before the token was shown
    int depth_ = 0;
};

}  // namespace

std::shared_ptr<Connection> serve_h1(tcp::socket socket, beast::flat_buffer buffer,
                                     std::shared_ptr<const Dispatcher> router, const Limits& limits,
                                     const std::shared_ptr<ConnectionSet>& connections) {
    auto session = std::make_shared<H1Session<tcp::socket>>(std::move(socket), std::move(buffer), std::move(router),
                                                            limits, connections);
    session->start();
    return session;
}

std::shared_ptr<Connection> serve_h1(TlsStream stream, std::shared_ptr<const Dispatcher> router, const Limits& limits,
                                     const std::shared_ptr<ConnectionSet>& connections) {
    auto session = std::make_shared<H1Session<TlsStream>>(std::move(stream), beast::flat_buffer(), std::move(router),
                                                          limits, connections);
    session->start();
    return session;
}

}  // namespace tessaro::http
