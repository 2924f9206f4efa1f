#include "http/tls.hpp"

#include <boost/asio/ssl/context.hpp>

namespace tessaro::http {

std::shared_ptr<boost::asio::ssl::context> load_tls(const std::filesystem::path&, const std::filesystem::path&) {
    return nullptr;  // HTTPS is served once TLS connections are in place
}

}  // namespace tessaro::http
