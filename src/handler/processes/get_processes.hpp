#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "handler/processes/process_record.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// Each member present narrows the list; the dates go to the database as the client wrote them.
struct GetProcessesRequest {
    std::optional<std::uint32_t> classification;
    std::optional<std::string> date_from;
    std::optional<std::string> date_to;
};
TESSARO_RECORD(GetProcessesRequest, (classification, date_from, date_to))

// POST /get_processes: the processes of a classification and date range, possibly none.
[[nodiscard]] Result<std::vector<GetProcessResponse>> get_processes(const GetProcessesRequest& request);

}  // namespace tessaro::handler
