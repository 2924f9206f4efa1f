// The tessaro program started by the test itself, for what the Service harness does not offer:
// a lowered open-file limit, and signals of the test's choice.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "../support.hpp"

namespace tessaro::test {

class ChildService {
public:
    // `files`: the open-file limit (soft and hard) of the process, when given.
    explicit ChildService(std::optional<rlim_t> files = std::nullopt) : port_(free_port()) {
        write_file(dir_.path / "config.json",
                   R"({"db_driver_name":null,"db_ip":"db","db_port":"5000","db_name":"x","db_user":"","db_pw":"",)"
                   R"("rest_ip":"127.0.0.1","rest_port":")" +
                       std::to_string(port_) + R"(","token":"test-token"})");
        auto directory = dir_.path.string();
        auto output = (dir_.path / "output.txt").string();
        const char* program = service_program();
        pid_ = ::fork();
        if (pid_ == 0) {  // only async-signal-safe calls until exec
            if (::chdir(directory.c_str()) != 0) ::_exit(126);
            if (files) {
                rlimit limit{*files, *files};
                if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
            }
            int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execl(program, "tessaro", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 1000; ++i) {
            if (read_file(dir_.path / "logs" / "log").find("LISTENING ON PORT") != std::string::npos) {
                if (int s = connect_loopback(port_); s >= 0) {
                    ::close(s);
                    return;
                }
            }
            if (exit_status(std::chrono::milliseconds(20))) break;
        }
        throw std::runtime_error("tessaro did not start: " + read_file(dir_.path / "output.txt"));
    }
    ~ChildService() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            exit_status(std::chrono::seconds(30));
        }
    }
    ChildService(const ChildService&) = delete;
    ChildService& operator=(const ChildService&) = delete;

    unsigned short port() const { return port_; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    std::string log() const { return read_file(dir_.path / "logs" / "log"); }
    // The working directory (config.json, logs/).
    const std::filesystem::path& directory() const { return dir_.path; }
    void signal(int number) { ::kill(pid_, number); }

    // The exit status once the process has ended (128 + signal when a signal ended it).
    std::optional<int> exit_status(std::chrono::milliseconds at_most) {
        auto deadline = std::chrono::steady_clock::now() + at_most;
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

private:
    TempDir dir_;
    unsigned short port_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace tessaro::test
