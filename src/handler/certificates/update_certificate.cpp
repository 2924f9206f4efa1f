#include "handler/certificates/update_certificate.hpp"

#include "handler/certificates/certificate_files.hpp"
#include "handler/certificates/peer_chain.hpp"
#include "handler/certificates/target_address.hpp"
#include "log.hpp"
#include "restart.hpp"

namespace tessaro::handler {
namespace {

Result<void> take_certificate(const std::string& certificate_url) {
    ASSIGN_OR_RETURN(auto target, target_address(certificate_url));
    ASSIGN_OR_RETURN(auto chain, fetch_peer_chain(target));
    // A chain that does not belong to key.pem would make the restarted server fall back to plain
    // HTTP: it is refused, and the files stay as they are.
    std::lock_guard lock(certificate_files_mutex());
    ASSIGN_OR_RETURN(auto key, read_whole_file(key_file));
    RETURN_IF_ERROR(check_key_fits(chain, key));
    return replace_files({{cert_file, std::move(chain)}});
}

}  // namespace

Result<bool> update_certificate(const UpdateCertificateRequest& request) {
    if (auto taken = take_certificate(request.certificate_url); !taken) {
        log::get("tessaro::handler::update_certificate")->error("{}", taken.error().text);
        return std::unexpected(taken.error());
    }
    restart_server();
    return true;
}

}  // namespace tessaro::handler
