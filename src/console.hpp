// What the service says on standard error when it starts: one line each for its version, its
// addresses with their protocols, and every warning that changes what clients see. Under systemd
// these lines are the unit's journal; on a console the admin reads them.
#pragma once
#include <string_view>

namespace tessaro::console {

// Writes `text` as one line (control characters escaped as in the log) to standard error.
void line(std::string_view text);

}  // namespace tessaro::console
