#include "restart.hpp"

#include <chrono>
#include <thread>

namespace tessaro {
namespace {

struct Slot {
    std::mutex mutex;
    std::shared_ptr<ServerHandle> handle;
};

// Never destroyed: a restart's detached thread may reach it while the process exits, after the
// destructors of static objects have run.
Slot& slot() {
    static auto* const instance = new Slot;
    return *instance;
}

}  // namespace

void ServerHandle::request_stop() {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
    stopped_.notify_all();
}

void ServerHandle::wait() {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stop_requested_; });
}

void set_current_server(std::shared_ptr<ServerHandle> handle) {
    Slot& current = slot();
    std::lock_guard lock(current.mutex);
    current.handle.swap(handle);
}

void stop_current_server() {
    Slot& current = slot();
    std::lock_guard lock(current.mutex);
    if (current.handle) current.handle->request_stop();
}

void restart_server() {
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        stop_current_server();
    }).detach();
}

}  // namespace tessaro
