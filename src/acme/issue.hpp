// Obtaining a certificate for one domain by ACME with the http-01 challenge.
#pragma once
#include <filesystem>
#include <string>

#include "error.hpp"

namespace tessaro::acme {

struct IssueSettings {
    std::string directory_url;
    unsigned short challenge_port = 80;
    std::filesystem::path challenge_dir = "acme-challenges";
};

struct IssuedCertificate {
    std::string chain_pem;  // as downloaded: the certificate first, then the intermediates
    std::string key_pem;    // the new private key, unencrypted PKCS #8
};

// Creates the challenge directory, starts the challenge server, registers a new account, orders a
// certificate for `domain`, publishes and validates each authorization's http-01 challenge,
// finalizes with a signing request for a new P-256 key and downloads the chain. The challenge
// server is stopped and the challenge files are removed on every way out. Errors carry the
// authority's problem text ("<type>: <detail>") or the local cause.
[[nodiscard]] Result<IssuedCertificate> issue_certificate(const std::string& domain, const IssueSettings& settings);

}  // namespace tessaro::acme
