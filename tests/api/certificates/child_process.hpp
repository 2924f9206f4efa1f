// A helper program (openssl s_server, pebble) run by a test: started with its output in a file
// and its standard input on a pipe that stays open, ended by its process id when the object goes.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../support.hpp"

extern char** environ;

namespace tessaro::test {

class ChildProcess {
public:
    // Runs `args` (the program looked up in PATH) with `environment` added to this process's.
    ChildProcess(std::vector<std::string> args, const std::filesystem::path& output,
                 const std::vector<std::string>& environment = {})
        : output_(output) {
        int pipe_ends[2];
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        input_ = pipe_ends[1];
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text = environment;
        for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_ends[0]);
        if (spawned != 0) {
            ::close(input_);
            throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(spawned));
        }
    }
    ~ChildProcess() {
        if (!ended_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(input_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::string output() const { return read_file(output_); }
    // True while the program runs.
    bool running() const {
        if (!ended_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }

    // Waits until 127.0.0.1:port accepts connections (false after 20 s or when the program ended).
    bool wait_accepting(unsigned short port) const {
        for (int i = 0; i < 1000; ++i) {
            if (int s = connect_loopback(port); s >= 0) {
                ::close(s);
                return true;
            }
            if (!running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    std::filesystem::path output_;
    pid_t pid_ = -1;
    int input_ = -1;
    mutable bool ended_ = false;
};

// True when `program` is found in PATH.
inline bool in_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        auto end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace tessaro::test
