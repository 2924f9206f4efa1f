// Where /update_certificate takes its certificate from: the host and port named by a URL.
#pragma once
#include <string>
#include <string_view>

#include "error.hpp"

namespace tessaro::handler {

struct TargetAddress {
    std::string host;  // the host name or IP literal, without brackets and port
    std::string port;  // decimal
    bool ip_literal = false;
    std::string host_part() const;  // host and port as the URL names them ("[::1]:8443")
};

// `certificate_url` as "[https://]host[:port][/path]": a leading "https://" is removed, the text up
// to the first "/" is the host part, and a host part without a port gets port 443. An IPv6
// literal stands in brackets ("[::1]" or "[::1]:8443"). Errors: an empty host, a port that is not
// a number from 1 to 65535.
[[nodiscard]] Result<TargetAddress> target_address(std::string_view certificate_url);

}  // namespace tessaro::handler
