// What the server hands its requests to: the transport reads a request (its body only when the
// dispatcher wants it) and writes the answer it gets back. The route table sits behind it.
#pragma once
#include "http/message.hpp"

namespace tessaro::http {

// What the dispatcher makes of a request's head, before any of its body is read.
struct Admission {
    // The route takes a body.
    bool takes_body = false;
    // The head carries the valid token: its body is read (when the route takes one), and its
    // connection counts as a client's that holds the token (never closed to make room while it
    // has a request in progress).
    bool authorised = false;
};

class Dispatcher {
public:
    virtual ~Dispatcher() = default;

    // Judges a request by its head (method, target, Authorization). A body is read only when the
    // route takes one and the head is authorised; otherwise the request is dispatched with its
    // body unread (BodyState::skipped), and the dispatcher answers it from the head alone. The
    // request dispatched then carries the verdict (Request::authorised), and its Authorization
    // value only when the verdict was no.
    virtual Admission admit(const Head& head) const = 0;

    // Answers the request through `respond`, exactly once, possibly on another thread.
    virtual void dispatch(Request request, Respond respond) const = 0;
};

}  // namespace tessaro::http
