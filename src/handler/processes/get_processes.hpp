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
TESSARO_RECORD_DOC(
    GetProcessesRequest,
    "A filter on processes: each member given narrows the list; absent and null mean the same, `{}` lists every "
    "process.",
    (classification, "Only processes of this classification: `Vorgang.KlassifizierungId`."),
    (date_from,
     "Only processes whose `Vorgang.Datum` is on or after this date: text `YYYY-MM-DD`, passed to the "
     "database as written."),
    (date_to,
     "Only processes whose `Vorgang.Datum` is on or before this date: text `YYYY-MM-DD` (a date without "
     "time is the start of that day)."))

// POST /get_processes: the processes of a classification and date range, possibly none.
[[nodiscard]] Result<std::vector<GetProcessResponse>> get_processes(const GetProcessesRequest& request);

}  // namespace tessaro::handler
