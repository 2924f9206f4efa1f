#include "handler/certificates/target_address.hpp"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <boost/beast/core/string.hpp>

namespace tessaro::handler {
namespace {

bool valid_port(std::string_view port) {
    if (port.empty() || port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned value = static_cast<unsigned>(std::stoul(std::string(port)));
    return value >= 1 && value <= 65535;
}

bool is_ip_literal(const std::string& host) {
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

std::string TargetAddress::host_part() const {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
}

Result<TargetAddress> target_address(std::string_view url) {
    // The scheme in any case (URL schemes are case-insensitive); the host part goes to name
    // resolution and the certificate's name check, which both ignore case.
    constexpr std::string_view scheme = "https://";
    if (url.size() >= scheme.size() && boost::beast::iequals(url.substr(0, scheme.size()), scheme))
        url.remove_prefix(scheme.size());
    std::string_view host_part = url.substr(0, url.find('/'));
    std::string_view host = host_part;
    std::string_view port = "443";
    if (host_part.starts_with("[")) {
        const auto close = host_part.find(']');
        if (close == std::string_view::npos) return internal("Invalid host in certificate_url: " + std::string(url));
        host = host_part.substr(1, close - 1);
        std::string_view rest = host_part.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(":")) return internal("Invalid host in certificate_url: " + std::string(url));
            port = rest.substr(1);
        }
    } else if (const auto colon = host_part.rfind(':'); colon != std::string_view::npos) {
        host = host_part.substr(0, colon);
        port = host_part.substr(colon + 1);
    }
    if (host.empty()) return internal("No host in certificate_url: " + std::string(url));
    if (!valid_port(port)) return internal("Invalid port in certificate_url: " + std::string(url));
    TargetAddress target{std::string(host), std::string(port)};
    target.ip_literal = is_ip_literal(target.host);
    return target;
}

}  // namespace tessaro::handler
