// Matches a request to its route, runs the front steps and the handler, and answers exactly once.
#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace tessaro::api {

class Router {
public:
    // `blocking` runs handlers that reach the database or the disk; `token` is the API key.
    Router(boost::asio::any_io_executor blocking, std::string token);

    // Whether the transport should read the body of this request (POST routes only).
    bool reads_body(std::string_view method, std::string_view target) const;

    // Answers the request through `respond`, exactly once, possibly on another thread.
    // Every answer with a 5xx status leaves an ERROR line "response failed".
    void dispatch(http::Request request, http::Respond respond) const;

private:
    boost::asio::any_io_executor blocking_;
    std::string token_;
};

}  // namespace tessaro::api
