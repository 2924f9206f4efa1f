#include "http/socket_read.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/query.hpp>
#include <utility>

namespace tessaro::http {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The socket's reactor registration (protected in Asio's socket classes).
struct SocketAccess : tcp::socket {
    SocketAccess() = delete;
    static asio::detail::reactor::per_descriptor_data& reactor_data(tcp::socket& socket) {
        return (socket.*(&SocketAccess::impl_)).get_implementation().reactor_data_;
    }
};

// The socket's handlers run on the thread that runs its io_context, which runs the reactor too.
bool runs_on_its_reactor_thread(tcp::socket& socket) {
    return socket.get_executor().target<asio::io_context::executor_type>() != nullptr;
}

}  // namespace

SocketRead::SocketRead(void* reader, Attempt attempt, Done done)
    : reactor_op(boost::system::error_code(), &SocketRead::perform, &SocketRead::complete),
      reader_(reader),
      attempt_(attempt),
      done_(done) {}

void SocketRead::start(tcp::socket& socket, std::shared_ptr<void> keep) {
    keep_ = std::move(keep);
    pending_ = true;
    ec_ = {};
    if (!reactor_) {
        if (!runs_on_its_reactor_thread(socket)) return wait(socket);
        reactor_ =
            &asio::use_service<asio::detail::reactor>(asio::query(socket.get_executor(), asio::execution::context));
    }
    // Tried at once (perform) unless the reactor knows the socket emptied since its last event.
    reactor_->start_op(asio::detail::reactor::read_op, socket.native_handle(), SocketAccess::reactor_data(socket), this,
                       false, true);
}

// Inside the reactor, under the socket's lock, on the thread that runs the reader's handlers.
SocketRead::status SocketRead::perform(reactor_op* base) {
    auto* self = static_cast<SocketRead*>(base);
    switch (self->attempt_(self->reader_, self->ec_)) {
        case ReadFound::nothing:
            return not_done;
        case ReadFound::emptied:
            return done_and_exhausted;
        case ReadFound::some:
        case ReadFound::ended:
            break;
    }
    return done;
}

// Called by the scheduler once the read is over (`owner` set), or to destroy it (`owner` null) when
// the io_context shuts down with the read pending.
void SocketRead::complete(void* owner, asio::detail::operation* base, const boost::system::error_code&, std::size_t) {
    auto* self = static_cast<SocketRead*>(base);
    if (!owner) {
        self->pending_ = false;
        auto keep = std::move(self->keep_);
        return;
    }
    self->finish(self->ec_);
}

}  // namespace tessaro::http
