#include "handler/certificates/acme_update.hpp"

#include "acme/issue.hpp"
#include "config.hpp"
#include "handler/certificates/certificate_files.hpp"
#include "log.hpp"
#include "restart.hpp"
#include "server_address.hpp"

namespace tessaro::handler {

Result<bool> acme_update(const AcmeUpdateRequest& request) {
    const auto& config = service_config();
    acme::IssueSettings settings;
    settings.directory_url = config.acme_directory_url.value_or(default_acme_directory_url);
    const std::string port = config.acme_challenge_port.value_or(default_acme_challenge_port);
    auto challenge_address = parse_server_address("0.0.0.0", port);
    if (!challenge_address || challenge_address->port() == 0)
        return internal("Invalid acme_challenge_port in config.json: " + port);
    settings.challenge_port = challenge_address->port();

    ASSIGN_OR_RETURN(auto issued, acme::issue_certificate(request.domain, settings));
    {
        std::lock_guard lock(certificate_files_mutex());
        RETURN_IF_ERROR(check_key_fits(issued.chain_pem, issued.key_pem));
        RETURN_IF_ERROR(
            replace_files({{cert_file, std::move(issued.chain_pem)}, {key_file, std::move(issued.key_pem), true}}));
    }
    log::get("tessaro::acme")->info("Certificate generated");
    restart_server();
    return true;
}

}  // namespace tessaro::handler
