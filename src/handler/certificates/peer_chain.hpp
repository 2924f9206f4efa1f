// The certificate chain a TLS server presents in its handshake.
#pragma once
#include <chrono>
#include <string>

#include "error.hpp"
#include "handler/certificates/target_address.hpp"

namespace tessaro::handler {

// Connects to `target`, performs a TLS client handshake with peer verification (the platform's
// trust store, SSL_CERT_FILE and SSL_CERT_DIR honoured; the certificate must match the host, sent
// by SNI unless it is an IP literal) and returns the presented chain as PEM blocks, server
// certificate first. No application data is exchanged. Connect and handshake together end after
// `time_limit`. Errors carry the reason ("could not resolve to any addresses", the verification
// failure, the connection error).
[[nodiscard]] Result<std::string> fetch_peer_chain(const TargetAddress& target,
                                                   std::chrono::milliseconds time_limit = std::chrono::seconds(30));

}  // namespace tessaro::handler
