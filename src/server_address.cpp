#include "server_address.hpp"

#include <charconv>
#include <string>

namespace tessaro {

Result<boost::asio::ip::tcp::endpoint> parse_server_address(std::string_view ip, std::string_view port) {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(std::string(ip), ec);
    if (ec) return fail("Invalid rest_ip \"" + std::string(ip) + "\": not an IP address");
    std::string_view digits = port;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value > 65535 ||
        !(digits.front() >= '0' && digits.front() <= '9'))
        return fail("Invalid rest_port \"" + std::string(port) + "\": not a port number (0 to 65535)");
    return boost::asio::ip::tcp::endpoint(address, static_cast<unsigned short>(value));
}

}  // namespace tessaro
