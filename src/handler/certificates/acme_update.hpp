#pragma once
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct AcmeUpdateRequest {
    std::string domain;
};
TESSARO_RECORD_DOC(AcmeUpdateRequest, "The domain to obtain a certificate for.",
                   (domain,
                    "Domain name the certificate is for; the ACME authority checks it over HTTP on port 80 "
                    "(`acme_challenge_port`) of this server."))

// POST /acme: obtains a certificate for `domain` from the ACME certificate authority of the
// configuration (acme_directory_url; Let's Encrypt's production directory when absent) with the
// http-01 challenge served on 0.0.0.0:acme_challenge_port (80 when absent), replaces cert.pem and
// key.pem as a pair and restarts the server. A failure is answered 500 with the authority's
// problem text or the local cause; cert.pem and key.pem stay as they were and no restart starts.
[[nodiscard]] Result<bool> acme_update(const AcmeUpdateRequest& request);

}  // namespace tessaro::handler
