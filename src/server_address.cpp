/*
 * Turns address and port texts into TCP endpoints, and endpoints back into URLs. Both parsers rely
 * on the same two helpers, which answer nullopt for bad input; the parsers turn that into an error
 * quoting the rejected text. The address is checked before the port, so when both are wrong only
 * the address is reported.
 */
#include "server_address.hpp"

#include <charconv>
#include <optional>
#include <string>

namespace tessaro {
namespace {

std::optional<boost::asio::ip::address> address_of(std::string_view ip) {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(std::string(ip), ec);
    if (ec) return std::nullopt;
    return address;
}

// Accepts the whole text or nothing: from_chars must stop exactly at the end, so "80x" fails, as
// do "" and "+". "+0080" gives 80, while "70000" is read as a number but exceeds 65535.
std::optional<unsigned short> port_of(std::string_view port) {
    std::string_view digits = port;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value > 65535 ||
        !(digits.front() >= '0' && digits.front() <= '9'))
        return std::nullopt;
    return static_cast<unsigned short>(value);
}

}  // namespace

Result<boost::asio::ip::tcp::endpoint> parse_server_address(std::string_view ip, std::string_view port) {
    auto address = address_of(ip);
    if (!address) return fail("Invalid rest_ip \"" + std::string(ip) + "\": not an IP address");
    auto number = port_of(port);
    if (!number) return fail("Invalid rest_port \"" + std::string(port) + "\": not a port number (0 to 65535)");
    return boost::asio::ip::tcp::endpoint(*address, *number);
}

Result<boost::asio::ip::tcp::endpoint> parse_listen_address(std::string_view text, std::string_view setting) {
    auto invalid = [&](std::string_view why) {
        return fail("Invalid " + std::string(setting) + " \"" + std::string(text) + "\": " + std::string(why));
    };
    std::optional<boost::asio::ip::address> address;
    std::string_view port;
    if (text.starts_with('[')) {
        auto close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return invalid("not [IPv6 address]:port");
        // For "[::1]:8080", close is 4: the address is the 3 characters from index 1, and the port
        // starts at index 6.
        address = address_of(text.substr(1, close - 1));
        port = text.substr(close + 2);
        if (!address || !address->is_v6()) return invalid("not an IPv6 address");
    } else {
        // The last colon splits the text, so an unbracketed "::1:80" yields the IPv6 address "::1"
        // and is refused by the is_v4 check below.
        auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return invalid("no port (IP:port, or [IPv6 address]:port)");
        address = address_of(text.substr(0, colon));
        port = text.substr(colon + 1);
        if (!address || !address->is_v4()) return invalid("not an IPv4 address (IP:port, or [IPv6 address]:port)");
    }
    auto number = port_of(port);
    if (!number) return invalid("not a port number (0 to 65535)");
    return boost::asio::ip::tcp::endpoint(*address, *number);
}

std::string url_of(std::string_view scheme, const boost::asio::ip::tcp::endpoint& endpoint) {
    auto address = endpoint.address().to_string();
    if (endpoint.address().is_v6()) address = "[" + address + "]";
    return std::string(scheme) + "://" + address + ":" + std::to_string(endpoint.port());
}

}  // namespace tessaro
