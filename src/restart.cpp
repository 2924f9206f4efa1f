#include "restart.hpp"

#include <chrono>
#include <thread>

namespace tessaro {
namespace {
std::mutex slot_mutex;
std::shared_ptr<ServerHandle> slot;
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
    std::lock_guard lock(slot_mutex);
    slot.swap(handle);
}

void stop_current_server() {
    std::lock_guard lock(slot_mutex);
    if (slot) slot->request_stop();
}

void restart_server() {
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        stop_current_server();
    }).detach();
}

}  // namespace tessaro
