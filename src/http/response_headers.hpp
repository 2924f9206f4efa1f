// The headers of every answer: the service's own (Content-Type for plain texts, Allow) and Date.
#pragma once
#include <boost/beast/http/message.hpp>
#include <string_view>

#include "http/message.hpp"

namespace tessaro::http {

// The current time as an HTTP date ("Tue, 15 Dec 2026 04:45:21 GMT"), cached per second.
std::string_view http_date();

template <class Body>
void set_response_headers(boost::beast::http::response<Body>& message, const Response& response) {
    message.set(boost::beast::http::field::date, http_date());
    if (response.text_plain) message.set(boost::beast::http::field::content_type, "text/plain; charset=utf-8");
    if (!response.allow.empty()) message.set(boost::beast::http::field::allow, response.allow);
}

}  // namespace tessaro::http
