#pragma once
#include <cstdint>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdateProcessTextRequest {
    std::uint32_t process_nr;
    std::uint32_t logged_in_employee_nr;
    std::string text;
};
TESSARO_RECORD(UpdateProcessTextRequest, (process_nr, logged_in_employee_nr, text))

// POST /update_process_text: appends a line (after CR LF) to the process's additional text and
// stamps time and employee of the change. Read and write-back hold the service's lock of that
// process's text, so concurrent appends all survive.
[[nodiscard]] Result<bool> update_process_text(const UpdateProcessTextRequest& request);

}  // namespace tessaro::handler
