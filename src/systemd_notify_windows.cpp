// Windows has no systemd: the states go nowhere (a Windows service manager learns them from the
// process itself).
#include "systemd_notify.hpp"

namespace tessaro::systemd {

void notify_ready(std::string_view) {}
void notify_reloading() {}
void notify_stopping() {}

}  // namespace tessaro::systemd
