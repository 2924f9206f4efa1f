// The TLS server configuration from cert.pem (chain, leaf first) and key.pem.
#pragma once
#include <filesystem>
#include <memory>

namespace boost::asio::ssl {
class context;
}

namespace tessaro::http {

// A server context when both files are readable, hold usable PEM blocks and the key fits the
// certificate; null otherwise (the service then serves plain HTTP).
std::shared_ptr<boost::asio::ssl::context> load_tls(const std::filesystem::path& cert,
                                                    const std::filesystem::path& key);

}  // namespace tessaro::http
