// Under systemd (Type=notify) the service says READY once its listening socket accepts: the test
// plays the service manager's notification socket (NOTIFY_SOCKET, a datagram socket).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "../support.hpp"

namespace tessaro::test {
namespace {

class NotifySocket {
public:
    explicit NotifySocket(const std::filesystem::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind " + path.string());
        timeval wait{.tv_sec = 20, .tv_usec = 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~NotifySocket() { ::close(fd_); }
    // The next message; empty after 20 s without one.
    std::string receive() {
        char buffer[4096];
        auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

private:
    int fd_ = -1;
};

TEST(SystemdNotify, ReadyComesOnceTheAddressAccepts) {
    SKIP_FOR_WINDOWS_PROGRAM("Windows has no systemd");
    TempDir dir;
    NotifySocket notify(dir.path / "notify");
    ::setenv("NOTIFY_SOCKET", (dir.path / "notify").c_str(), 1);
    unsigned short port = free_port();
    Service service(Service::Options{
        .config = R"({"db_driver_name":null,"db_ip":"db","db_port":"1","db_name":"n","db_user":"","db_pw":"",)"
                  R"("rest_ip":"127.0.0.1","rest_port":")" +
                  std::to_string(port) + R"(","token":"test-token"})",
        .sandbox = false,
        .wait_listening = false});
    ::unsetenv("NOTIFY_SOCKET");
    auto message = notify.receive();
    ASSERT_TRUE(message.starts_with("READY=1\n")) << message;
    // Accepting by the time READY comes: no retry.
    int s = connect_loopback(port);
    EXPECT_GE(s, 0);
    if (s >= 0) ::close(s);
    EXPECT_NE(message.find("\nSTATUS=serving plain HTTP on http://127.0.0.1:" + std::to_string(port) + " "),
              std::string::npos)
        << message;
}

}  // namespace
}  // namespace tessaro::test
