#include "acme/issue.hpp"

#include <algorithm>
#include <fstream>
#include <vector>

#include "acme/challenge_server.hpp"
#include "acme/client.hpp"
#include "log.hpp"

namespace tessaro::acme {
namespace fs = std::filesystem;
namespace {

// The challenge files written during one issuance, removed when it ends.
class ChallengeFiles {
public:
    explicit ChallengeFiles(fs::path dir) : dir_(std::move(dir)) {}
    ~ChallengeFiles() {
        std::error_code ec;
        for (const auto& file : files_) fs::remove(file, ec);
    }
    ChallengeFiles(const ChallengeFiles&) = delete;
    ChallengeFiles& operator=(const ChallengeFiles&) = delete;

    Result<void> write(const std::string& token, const std::string& content) {
        if (!is_challenge_token(token)) return internal("Unusable ACME challenge token: " + token);
        const auto file = dir_ / token;
        files_.push_back(file);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out || !(out << content) || !out.flush()) return internal("Cannot write " + file.string());
        return {};
    }

private:
    fs::path dir_;
    std::vector<fs::path> files_;
};

}  // namespace

Result<IssuedCertificate> issue_certificate(const std::string& domain, const IssueSettings& settings) {
    auto logger = log::get("tessaro::acme");
    logger->info("Start ACME client");
    std::error_code ec;
    fs::create_directories(settings.challenge_dir, ec);
    if (ec) return internal("Cannot create " + settings.challenge_dir.string() + ": " + ec.message());
    ASSIGN_OR_RETURN(auto server, ChallengeServer::start(settings.challenge_port, settings.challenge_dir));
    ChallengeFiles files(settings.challenge_dir);

    ASSIGN_OR_RETURN(auto client, Client::open(settings.directory_url));
    RETURN_IF_ERROR(client.register_account());
    ASSIGN_OR_RETURN(auto order, client.new_order(domain));

    // Each authorization still pending is validated by its http-01 challenge.
    for (const auto& url : order.authorizations) {
        ASSIGN_OR_RETURN(auto authorization, client.authorization(url));
        if (authorization.status == "valid") continue;
        if (authorization.status != "pending")
            return internal("The ACME authorization for " + domain + " is " + authorization.status);
        auto challenge = std::ranges::find(authorization.challenges, std::string("http-01"), &Challenge::type);
        if (challenge == authorization.challenges.end() || !challenge->token)
            return internal("The ACME server offers no http-01 challenge for " + domain);
        RETURN_IF_ERROR(files.write(*challenge->token, client.key_authorization(*challenge->token)));
        RETURN_IF_ERROR(client.validate(url, *challenge));
    }
    ASSIGN_OR_RETURN(order, client.wait_for_order("ready"));
    logger->debug("Order validated");

    ASSIGN_OR_RETURN(auto key, new_p256_key());
    ASSIGN_OR_RETURN(auto csr, csr_der(key.get(), domain));
    ASSIGN_OR_RETURN(order, client.finalize(order, csr));
    ASSIGN_OR_RETURN(auto chain, client.download(order));
    ASSIGN_OR_RETURN(auto key_pem, pkcs8_pem(key.get()));
    server->stop();
    return IssuedCertificate{std::move(chain), std::move(key_pem)};
}

}  // namespace tessaro::acme
