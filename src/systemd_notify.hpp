// The service's state for systemd (Type=notify), through libsystemd's sd_notify. Without
// NOTIFY_SOCKET in the environment (not started by systemd, or another Type=) each call does
// nothing.
#pragma once
#include <string_view>

namespace tessaro::systemd {

// The service is up: its listening socket is bound and accepting. `status` is the one-line state
// `systemctl status` shows. Sent again after each restart of the server instance.
void notify_ready(std::string_view status);

// The service reloads its configuration (READY follows when it serves again).
void notify_reloading();

// The service is ending.
void notify_stopping();

}  // namespace tessaro::systemd
