// The TLS server configuration from cert.pem (chain, leaf first) and key.pem.
#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace boost::asio::ssl {
class context;
}

namespace tessaro::http {

// A server context when both files are readable, hold usable PEM blocks and the key fits the
// certificate; null otherwise (the service then serves plain HTTP), with the reason in `why` when
// given ("no cert.pem", "key.pem does not fit cert.pem", ...).
std::shared_ptr<boost::asio::ssl::context> load_tls(const std::filesystem::path& cert, const std::filesystem::path& key,
                                                    std::string* why = nullptr);

// The leaf certificate of `cert` as an admin reads it: "subject CN=example.org, expires
// 2027-03-01 12:00:00 UTC" (with ", EXPIRED" once it is past); empty when it cannot be read.
std::string describe_certificate(const std::filesystem::path& cert, bool* expired = nullptr);

// The line that says how the service serves on `bound`: "serving HTTPS on https://...
// (HTTP/1.1, HTTP/2), certificate subject ..., expires ..." or "serving plain HTTP on
// http://... (HTTP/1.1, HTTP/2): <why>".
std::string describe_serving(const boost::asio::ip::tcp::endpoint& bound, bool https, const std::filesystem::path& cert,
                             std::string_view why);

}  // namespace tessaro::http
