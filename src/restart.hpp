// The current-server-handle slot and the restart operation through which new certificate
// files take effect: the running server instance stops and the server loop starts the next.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tessaro {

// The control handle of one server instance.
class ServerHandle {
public:
    void request_stop();
    // Blocks until a stop is requested.
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_requested_ = false;
};

// Puts the handle of the instance now starting into the slot.
void set_current_server(std::shared_ptr<ServerHandle> handle);

// Tells the instance in the slot to stop, if any.
void stop_current_server();

// Returns at once; about 1 second later the running instance is told to stop (so that the
// answer of the request that asked for it can leave first).
void restart_server();

}  // namespace tessaro
