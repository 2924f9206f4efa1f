#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <string>
#include <string_view>

#include "error.hpp"

namespace tessaro {

// `rest_ip` as an IP address literal (IPv4 dotted or IPv6, no host names) and `rest_port` as an
// unsigned 16-bit decimal number (digits, one optional leading "+").
[[nodiscard]] Result<boost::asio::ip::tcp::endpoint> parse_server_address(std::string_view ip, std::string_view port);

// An address and port in one text, as the setting `setting` holds it: "IP:port" with an IPv4
// literal, "[IP]:port" with an IPv6 one; address and port read as by parse_server_address.
[[nodiscard]] Result<boost::asio::ip::tcp::endpoint> parse_listen_address(std::string_view text,
                                                                          std::string_view setting);

// "scheme://IP:port", the IPv6 address in brackets.
std::string url_of(std::string_view scheme, const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace tessaro
