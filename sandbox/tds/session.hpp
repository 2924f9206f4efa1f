// One client connection of the TDS 5.0 stand-in: login, the environment changes a client
// expects, language requests run by the sandbox engine on its own engine connection (so that a
// transaction and a table lock belong to this connection, as on the business database's server),
// results, messages, logout.
#pragma once
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace tessaro::tds {

struct Options {
    std::string database;  // the sandbox database file, served under every database name
    std::string server_name = "tessaro_sandbox";
    std::string refuse_user;  // a login with this user name is refused (for tests)
    int lock_wait_seconds = 30;
    // Faults for tests, each for the first statement whose text contains the given part:
    std::string delay_on;  // wait `delay` before running it
    std::chrono::milliseconds delay{0};
    std::string drop_on;  // close the connection instead of answering it (after the first row)
};

// What all sessions of the process share: the options and the faults already used.
struct Shared {
    Options options;
    std::atomic<bool> delay_used{false};
    std::atomic<bool> drop_used{false};
    std::atomic<bool> stopping{false};
    std::atomic<std::uint16_t> next_spid{16};
};

// Serves one accepted connection until the client logs out or goes away, or the process stops.
void serve(boost::asio::ip::tcp::socket& socket, Shared& shared);

}  // namespace tessaro::tds
