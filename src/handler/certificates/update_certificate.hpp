#pragma once
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdateCertificateRequest {
    std::string certificate_url;
};
TESSARO_RECORD_DOC(UpdateCertificateRequest, "The TLS host whose certificate chain to take over.",
                   (certificate_url,
                    "Address of a TLS host (`https://host[:port]`, port 443 when absent) that presents a chain "
                    "whose leaf belongs to this server's `key.pem`."))

// POST /update_certificate: takes the certificate chain that the TLS host named by
// `certificate_url` presents (verified, host name checked), makes sure its leaf belongs to key.pem,
// replaces cert.pem with it and restarts the server, which then serves the new chain. Every
// failure leaves cert.pem as it was, starts no restart, is logged at ERROR under
// tessaro::handler::update_certificate and answered 500 with the same text.
[[nodiscard]] Result<bool> update_certificate(const UpdateCertificateRequest& request);

}  // namespace tessaro::handler
