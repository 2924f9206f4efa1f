// Records of the safety-check routes: an aid's check plan and its history.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace tessaro::handler {

struct GetStkRequest {
    std::uint32_t reha_nr;
};
TESSARO_RECORD(GetStkRequest, (reha_nr))

// One check plan entry of an aid.
struct GetStkResult {
    std::uint32_t reha_nr;     // 0 when NULL
    std::uint32_t stk_art_nr;  // 0 when NULL
    std::optional<std::uint32_t> stk_execute;
    std::optional<std::uint32_t> stk_days;
    std::optional<std::string> proposal_at;
};
TESSARO_RECORD(GetStkResult, (reha_nr, stk_art_nr, stk_execute, stk_days, proposal_at))

struct InsertStkRequest {
    std::uint32_t reha_nr;
    std::uint32_t stk_type_nr;
    std::optional<std::uint32_t> stk_execute;
    std::optional<std::uint32_t> stk_days;
    std::optional<std::string> proposal_at;
};
TESSARO_RECORD(InsertStkRequest, (reha_nr, stk_type_nr, stk_execute, stk_days, proposal_at))

struct InsertStkHistoryRequest {
    std::uint32_t reha_nr;
    std::uint32_t stk_type_nr;
    std::optional<std::uint32_t> employee_nr;
    std::optional<std::string> proposal_at;
    std::optional<std::string> execution_at;
};
TESSARO_RECORD(InsertStkHistoryRequest, (reha_nr, stk_type_nr, employee_nr, proposal_at, execution_at))

}  // namespace tessaro::handler
