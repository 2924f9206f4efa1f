// tessaro-tds-sandbox: the sandbox database served over TCP in TDS 5.0, the protocol of the
// business database's server, so that the service can reach it through FreeTDS's ODBC driver.
//
//   tessaro-tds-sandbox --listen 127.0.0.1:PORT --database FILE [--refuse-user NAME]
//                       [--lock-wait SECONDS] [--delay-on TEXT --delay MS] [--drop-on TEXT]
//
// It serves until SIGTERM or SIGINT. --refuse-user, --delay-on and --drop-on make faults for
// tests: a login with that user name is refused; the first statement containing the text waits
// MS milliseconds before it runs; the first statement containing the text ends its connection
// (a query after its first row, any other statement before it runs).
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>

#include <sys/socket.h>

#include <charconv>
#include <csignal>
#include <functional>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "session.hpp"

namespace {

using boost::asio::ip::tcp;

struct Arguments {
    std::string address = "127.0.0.1";
    unsigned short port = 0;
    tessaro::tds::Options options;
};

bool number(std::string_view text, long& out) {
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), out);
    return err == std::errc{} && end == text.data() + text.size() && out >= 0;
}

bool parse(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) return false;
        const std::string_view value = argv[++i];
        long n = 0;
        if (option == "--listen") {
            const auto colon = value.rfind(':');
            if (colon == std::string_view::npos || !number(value.substr(colon + 1), n) || n > 65535) return false;
            a.address = std::string(value.substr(0, colon));
            a.port = static_cast<unsigned short>(n);
        } else if (option == "--database") {
            a.options.database = value;
        } else if (option == "--refuse-user") {
            a.options.refuse_user = value;
        } else if (option == "--lock-wait" && number(value, n)) {
            a.options.lock_wait_seconds = static_cast<int>(n);
        } else if (option == "--delay-on") {
            a.options.delay_on = value;
        } else if (option == "--delay" && number(value, n)) {
            a.options.delay = std::chrono::milliseconds(n);
        } else if (option == "--drop-on") {
            a.options.drop_on = value;
        } else {
            return false;
        }
    }
    return !a.options.database.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::cerr << "usage: tessaro-tds-sandbox --listen HOST:PORT --database FILE [--refuse-user NAME]\n"
                     "       [--lock-wait SECONDS] [--delay-on TEXT --delay MS] [--drop-on TEXT]\n";
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    tessaro::tds::Shared shared;
    shared.options = arguments.options;

    boost::asio::io_context io;
    tcp::acceptor acceptor(io);
    boost::system::error_code ec;
    const tcp::endpoint endpoint(boost::asio::ip::make_address(arguments.address, ec), arguments.port);
    if (!ec) acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(64, ec);
    if (ec) {
        std::cerr << "tessaro-tds-sandbox: cannot listen on " << arguments.address << ':' << arguments.port << ": "
                  << ec.message() << '\n';
        return 1;
    }

    // One thread per connection; at the end every connection is shut down and its thread joined.
    std::mutex mutex;
    std::list<std::pair<std::shared_ptr<tcp::socket>, std::thread>> connections;

    boost::asio::signal_set signals(io, SIGTERM, SIGINT);
    signals.async_wait([&](const boost::system::error_code&, int) {
        shared.stopping = true;
        acceptor.close();
    });

    std::function<void()> accept = [&] {
        acceptor.async_accept([&](const boost::system::error_code& error, tcp::socket socket) {
            if (error) return;
            socket.set_option(tcp::no_delay(true));
            // The thread owns the socket; the list keeps the native handle for the shutdown.
            auto handle = std::make_shared<tcp::socket>(std::move(socket));
            const std::lock_guard hold(mutex);
            std::erase_if(connections, [](auto& c) {
                if (c.first.use_count() > 1 || !c.second.joinable()) return false;
                c.second.join();
                return true;
            });
            connections.emplace_back(handle, std::thread([handle, &shared] { tessaro::tds::serve(*handle, shared); }));
            accept();
        });
    };
    accept();
    std::cout << "tessaro-tds-sandbox: serving " << arguments.options.database << " on " << arguments.address << ':'
              << acceptor.local_endpoint().port() << '\n'
              << std::flush;
    io.run();

    const std::lock_guard hold(mutex);
    for (auto& [socket, thread] : connections) {
        ::shutdown(socket->native_handle(), SHUT_RDWR);
    }
    for (auto& [socket, thread] : connections) thread.join();
    return 0;
}
