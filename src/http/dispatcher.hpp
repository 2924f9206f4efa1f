// What the server hands its requests to: the transport reads a request (its body only when the
// dispatcher wants it) and writes the answer it gets back. The route table sits behind it.
#pragma once
#include <string_view>

#include "http/message.hpp"

namespace tessaro::http {

class Dispatcher {
public:
    virtual ~Dispatcher() = default;

    // Whether the transport should read the body of this request.
    virtual bool reads_body(std::string_view method, std::string_view target) const = 0;

    // Answers the request through `respond`, exactly once, possibly on another thread.
    virtual void dispatch(Request request, Respond respond) const = 0;
};

}  // namespace tessaro::http
