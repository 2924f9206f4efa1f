#pragma once
#include <string_view>

#include "error.hpp"
#include "handler/processes/process_record.hpp"

namespace tessaro::handler {

// POST /get_process: the process whose number is the body text (decimal, unsigned 32-bit).
// 400 "Ungültige Vorgangsnummer" for any other body, 404 "Kein Vorgang gefunden" when there is none.
[[nodiscard]] Result<GetProcessResponse> get_process(std::string_view body);

}  // namespace tessaro::handler
