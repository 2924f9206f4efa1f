// Taking the chain of a TLS host ends at its time limit when the host accepts the connection but
// never answers the handshake.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../support.hpp"
#include "handler/certificates/peer_chain.hpp"

namespace tessaro::test {
namespace {

TEST(PeerChain, AHostThatNeverAnswersTheHandshakeEndsAtTheTimeLimit) {
    // A listening socket that nobody accepts from: the connection completes, no byte comes back.
    const auto port = free_port();
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    auto chain = handler::fetch_peer_chain({"127.0.0.1", std::to_string(port), true}, std::chrono::seconds(1));
    ::close(listener);
    ASSERT_FALSE(chain);
    EXPECT_EQ(chain.error().text, "127.0.0.1:" + std::to_string(port) + ": TLS handshake timed out");
}

}  // namespace
}  // namespace tessaro::test
