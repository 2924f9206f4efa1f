// The temporary plain-HTTP server of an ACME issuance: publishes the http-01 key authorizations
// written to a directory under /.well-known/acme-challenge/<token>, and nothing else.
#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

#include "error.hpp"

namespace tessaro::acme {

// True for a challenge token that can be served: one or more base64url characters (so that no
// path leaves the challenge directory).
bool is_challenge_token(std::string_view token);

// The token named by a request target "/.well-known/acme-challenge/<token>", or empty.
std::string_view challenge_token_of(std::string_view target);

// Serves (an http::Server with a dispatcher of its own) on its own thread until stop() or
// destruction; no authentication.
class ChallengeServer {
public:
    // Listens on 0.0.0.0:`port` (error when the port cannot be had) and serves the files of `dir`.
    [[nodiscard]] static Result<std::unique_ptr<ChallengeServer>> start(unsigned short port, std::filesystem::path dir);
    ~ChallengeServer();
    ChallengeServer(const ChallengeServer&) = delete;
    ChallengeServer& operator=(const ChallengeServer&) = delete;

    // Stops accepting and ends the open connections; returns when the server's thread has ended.
    void stop();

    struct State;

private:
    explicit ChallengeServer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tessaro::acme
