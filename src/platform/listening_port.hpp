// How a listening socket holds its port. On Linux with SO_REUSEADDR: a port whose last
// connections wait in TIME_WAIT is taken again at once, one that another socket listens on is
// refused (EADDRINUSE). Windows' SO_REUSEADDR would instead let the socket share a port another
// one listens on; without it Windows behaves as Linux does with it (TIME_WAIT does not block a
// listener, a port in use is refused with WSAEADDRINUSE).
#pragma once
#include <boost/asio/socket_base.hpp>
#include <boost/system/error_code.hpp>
#include <string>

#include "platform/platform.hpp"

namespace tessaro::platform {

template <class Acceptor>
void hold_listening_port(Acceptor& acceptor, boost::system::error_code& ec) {
#ifdef _WIN32
    (void)acceptor;
    (void)ec;
#else
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
#endif
}

// The text of a failure of a socket call: the error's own message, but on Windows, for the socket
// errors that have a POSIX name, the text Linux gives (Windows' differ by version and language).
inline std::string error_text(const boost::system::error_code& ec) {
#ifdef _WIN32
    if (ec.category() == boost::system::system_category()) {
        if (const char* text = socket_error_text(ec.value())) return text;
    }
#endif
    return ec.message();
}

}  // namespace tessaro::platform
