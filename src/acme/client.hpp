// An ACME client (RFC 8555) for the http-01 challenge, on libcurl and OpenSSL. (Debian packages no
// C or C++ ACME library.) Requests are signed with ES256 by a P-256 account key made for each
// client; the authority's trust is the platform's (SSL_CERT_FILE and SSL_CERT_DIR honoured).
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acme/jws.hpp"
#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::acme {

// An error document of the authority (RFC 8555 section 6.7, RFC 7807).
struct Problem {
    std::optional<std::string> type;
    std::optional<std::string> detail;
};
TESSARO_RECORD_AS(Problem, "AcmeProblem", (type, detail))

struct Directory {
    std::string newNonce;
    std::string newAccount;
    std::string newOrder;
};
TESSARO_RECORD_AS(Directory, "AcmeDirectory", (newNonce, newAccount, newOrder))

struct Challenge {
    std::string type;
    std::string url;
    std::optional<std::string> token;
    std::optional<std::string> status;
    std::optional<Problem> error;
};
TESSARO_RECORD_AS(Challenge, "AcmeChallenge", (type, url, token, status, error))

struct Authorization {
    std::string status;
    std::vector<Challenge> challenges;
};
TESSARO_RECORD_AS(Authorization, "AcmeAuthorization", (status, challenges))

struct Order {
    std::string status;
    std::vector<std::string> authorizations;
    std::string finalize;
    std::optional<std::string> certificate;
    std::optional<Problem> error;
};
TESSARO_RECORD_AS(Order, "AcmeOrder", (status, authorizations, finalize, certificate, error))

// The error text of a problem document: "<type>: <detail>".
std::string problem_text(const Problem& problem);

// How long to wait before poll number `attempt` (0, 1, ...): the authority's Retry-After in
// seconds when it gives one, else 1 s growing by 1 s per poll up to 5 s; never less than 1 s or
// more than 30 s.
std::chrono::milliseconds poll_delay(const std::optional<std::string>& retry_after, int attempt);

// Polls end with an error after this long.
inline constexpr std::chrono::seconds poll_limit{300};

class Client {
public:
    // Fetches the directory at `directory_url` and makes a new account key.
    [[nodiscard]] static Result<Client> open(const std::string& directory_url);
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    // Registers a new account with the key, agreeing to the terms of service, without contact.
    [[nodiscard]] Result<void> register_account();
    // Creates an order for one dns identifier; its URL is order_url() afterwards.
    [[nodiscard]] Result<Order> new_order(const std::string& domain);
    const std::string& order_url() const { return order_url_; }
    [[nodiscard]] Result<Authorization> authorization(const std::string& url);
    // The key authorization for a challenge token of this account.
    std::string key_authorization(const std::string& token) const;
    // Tells the authority that the challenge is ready, then polls its authorization until it is
    // valid; an invalid one is an error with the authority's problem text.
    [[nodiscard]] Result<void> validate(const std::string& authorization_url, const Challenge& challenge);
    // Polls the order until its status is `status` (an invalid order is an error).
    [[nodiscard]] Result<Order> wait_for_order(const std::string& status);
    // Sends the signing request (DER) and polls until the certificate is issued.
    [[nodiscard]] Result<Order> finalize(const Order& order, const std::string& csr_der);
    // The certificate chain (PEM) of a valid order.
    [[nodiscard]] Result<std::string> download(const Order& order);

    struct Reply {
        long status = 0;
        std::string body;
        std::string location;
        std::string nonce;
        std::optional<std::string> retry_after;
    };

private:
    struct Http;
    Client(std::unique_ptr<Http> http, Directory directory, Key key, std::string jwk);
    // A signed POST (payload empty: POST-as-GET), retried once on badNonce; an answer of 400 or
    // above is an error with the problem text.
    [[nodiscard]] Result<Reply> post(const std::string& url, const std::string& payload, bool pem = false);
    [[nodiscard]] Result<std::string> nonce();

    std::unique_ptr<Http> http_;
    Directory directory_;
    Key key_;
    std::string jwk_;
    std::string thumbprint_;
    std::string kid_;
    std::string nonce_;
    std::string order_url_;
};

// Takes one header line of an answer, as libcurl passes them on, into `reply`: a status line
// starts a new reply; Replay-Nonce, Location and Retry-After are kept, their names matched in any
// case.
void take_header_line(Client::Reply& reply, std::string_view line);

}  // namespace tessaro::acme
