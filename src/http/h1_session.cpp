#include "http/h1_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <optional>

#include "http/response_headers.hpp"

namespace tessaro::http {
namespace beast = boost::beast;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

template <class Stream>
class H1Session final : public Connection, public std::enable_shared_from_this<H1Session<Stream>> {
public:
    H1Session(Stream stream, beast::flat_buffer buffer, std::shared_ptr<const api::Router> router, Limits limits,
              std::shared_ptr<ConnectionSet> connections)
        : stream_(std::move(stream)),
          buffer_(std::move(buffer)),
          router_(std::move(router)),
          limits_(limits),
          connections_(std::move(connections)),
          timer_(stream_.get_executor()) {}

    ~H1Session() override {
        if (id_) connections_->remove(id_);
    }

    void start() {
        id_ = connections_->add(this->weak_from_this());
        if (!id_) return close();
        asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] { self->read_header(); });
    }

    void stop() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            self->stopping_ = true;
            if (self->idle_) self->close();
        });
    }

private:
    void read_header() {
        if (stopping_) return close();
        idle_ = buffer_.size() == 0;
        parser_.emplace();
        parser_->header_limit(64 * 1024);
        parser_->body_limit(boost::none);
        beast::get_lowest_layer(stream_).expires_never();
        beast::http::async_read_header(stream_, buffer_, *parser_,
                                       [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                           self->on_header(ec);
                                       });
    }

    void on_header(beast::error_code ec) {
        idle_ = false;
        if (ec) {
            head_request_ = false;
            // A malformed request head gets a 400; a closed connection nothing.
            if (ec != beast::http::error::end_of_stream && ec != asio::error::eof &&
                ec != asio::error::operation_aborted && ec != asio::error::connection_reset &&
                ec != asio::ssl::error::stream_truncated && !stopping_)
                return write(Response{400, {}, false, {}}, false);
            return close();
        }
        auto& head = parser_->get();
        request_ = Request{};
        request_.method = std::string(head.method_string());
        request_.target = std::string(head.target());
        if (auto it = head.find(beast::http::field::authorization); it != head.end())
            request_.authorization = std::string(it->value());
        head_request_ = head.method() == beast::http::verb::head;
        keep_alive_ = head.keep_alive();
        answered_ = false;

        timer_.expires_after(limits_.request_time);
        timer_.async_wait([self = this->shared_from_this(), generation = ++generation_](beast::error_code ec) {
            if (!ec && generation == self->generation_) self->on_time_limit();
        });

        bool has_body = parser_->chunked() || (parser_->content_length() && *parser_->content_length() > 0);
        if (!router_->reads_body(request_.method, request_.target)) {
            request_.body_state = BodyState::skipped;
            if (has_body && !parser_->is_done()) keep_alive_ = false;  // the unread body ends the connection
            return dispatch();
        }
        if (parser_->content_length() && *parser_->content_length() > limits_.body) {
            request_.body_state = BodyState::too_large;
            keep_alive_ = false;
            return dispatch();
        }
        parser_->body_limit(limits_.body);
        if (beast::http::token_list{head[beast::http::field::expect]}.exists("100-continue") && !parser_->is_done()) {
            auto continue_ = std::make_shared<beast::http::response<beast::http::empty_body>>(
                beast::http::status::continue_, head.version());
            beast::http::async_write(stream_, *continue_,
                                     [self = this->shared_from_this(), continue_](beast::error_code ec, std::size_t) {
                                         if (ec) return self->close();
                                         self->read_body();
                                     });
            return;
        }
        read_body();
    }

    void read_body() {
        beast::http::async_read(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->on_body(ec);
                                });
    }

    void on_body(beast::error_code ec) {
        if (answered_) return close();  // cut off by the time limit meanwhile
        if (ec == beast::http::error::body_limit) {
            request_.body_state = BodyState::too_large;
            keep_alive_ = false;
        } else if (ec) {
            request_.body_state = BodyState::failed;
            request_.body_error = "error reading a body from connection: " + ec.message();
            keep_alive_ = false;
        } else {
            request_.body = std::move(parser_->get().body());
        }
        dispatch();
    }

    void dispatch() {
        router_->dispatch(std::move(request_), [self = this->shared_from_this(), generation = generation_](
                                                   Response response) mutable {
            auto executor = self->stream_.get_executor();
            asio::post(executor, [self = std::move(self), generation, response = std::move(response)]() mutable {
                           if (generation == self->generation_ && !self->answered_)
                               self->write(std::move(response), self->keep_alive_);
                       });
        });
    }

    // The request took longer than the limit: 408 with an empty body, and the connection ends.
    void on_time_limit() {
        if (answered_) return;
        write(Response{408, {}, false, {}}, false);
    }

    void write(Response response, bool keep_alive) {
        answered_ = true;
        timer_.cancel();
        keep_alive = keep_alive && !stopping_;
        auto message = std::make_shared<beast::http::response<beast::http::string_body>>(
            static_cast<beast::http::status>(response.status), 11);
        set_response_headers(*message, response);
        message->keep_alive(keep_alive);
        message->content_length(response.body.size());
        if (!head_request_) message->body() = std::move(response.body);
        auto serializer = std::make_shared<beast::http::response_serializer<beast::http::string_body>>(*message);
        if (head_request_) serializer->split(true);
        auto done = [self = this->shared_from_this(), message, serializer, keep_alive](beast::error_code ec,
                                                                                       std::size_t) {
            if (ec) return self->close();
            if (!keep_alive) return self->close_after_answer();
            self->read_header();
        };
        if (head_request_)
            beast::http::async_write_header(stream_, *serializer, std::move(done));
        else
            beast::http::async_write(stream_, *serializer, std::move(done));
    }

    // The answer is out, but the client may still be sending (e.g. the rest of a body over the
    // limit): closing now would reset the connection and could destroy the answer before the
    // client reads it. So the sending side closes first, and what arrives is dropped until the
    // client closes too, for at most a moment.
    void close_after_answer() {
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(stream_).socket();
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        timer_.expires_after(std::chrono::seconds(2));
        timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (!ec) self->close();
        });
        drain(std::make_shared<std::array<char, 16384>>());
    }

    void drain(std::shared_ptr<std::array<char, 16384>> buffer) {
        auto& socket = beast::get_lowest_layer(stream_).socket();
        socket.async_read_some(asio::buffer(*buffer), [self = this->shared_from_this(), buffer](
                                                          beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->drain(std::move(buffer));
        });
    }

    void close() {
        timer_.cancel();
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(stream_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    Stream stream_;
    beast::flat_buffer buffer_;
    std::shared_ptr<const api::Router> router_;
    Limits limits_;
    std::shared_ptr<ConnectionSet> connections_;
    asio::steady_timer timer_;
    std::optional<beast::http::request_parser<beast::http::string_body>> parser_;
    Request request_;
    std::size_t id_ = 0;
    unsigned generation_ = 0;
    bool head_request_ = false;
    bool keep_alive_ = true;
    bool answered_ = false;
    bool idle_ = true;
    bool stopping_ = false;
};

}  // namespace

void serve_h1(tcp::socket socket, beast::flat_buffer buffer, std::shared_ptr<const api::Router> router,
              const Limits& limits, const std::shared_ptr<ConnectionSet>& connections) {
    auto session = std::make_shared<H1Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)),
                                                                  std::move(buffer), std::move(router), limits,
                                                                  connections);
    session->start();
}

void serve_h1(beast::ssl_stream<beast::tcp_stream> stream, std::shared_ptr<const api::Router> router,
              const Limits& limits, const std::shared_ptr<ConnectionSet>& connections) {
    auto session = std::make_shared<H1Session<beast::ssl_stream<beast::tcp_stream>>>(
        std::move(stream), beast::flat_buffer(), std::move(router), limits, connections);
    session->start();
}

}  // namespace tessaro::http
