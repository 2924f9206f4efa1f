#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct InsertProcessRequest {
    std::uint32_t branch_nr;
    std::optional<std::string> date;
    std::optional<std::string> problem;
    std::optional<std::string> agreement;
    std::optional<std::string> customer_appointment;
    std::optional<std::string> customer_appointment_to;
    std::optional<std::uint32_t> customer_number;
    std::optional<std::uint32_t> classification_id;
    std::optional<std::uint32_t> internal_intermediary;
    std::optional<std::string> additional_text;
    std::optional<std::uint32_t> vo_control_number;
    std::optional<std::uint32_t> supply_type_number;
    std::optional<std::uint32_t> employee_number;
    std::uint32_t status_nr;
};
TESSARO_RECORD(InsertProcessRequest,
               (branch_nr, date, problem, agreement, customer_appointment, customer_appointment_to, customer_number,
                classification_id, internal_intermediary, additional_text, vo_control_number, supply_type_number,
                employee_number, status_nr))

// POST /insert_process: creates a process under the next number of its number range (the
// branch's when program switch 1 is 1, else the global one) and answers that number. Number and
// process are written in one transaction under the service's lock of the range.
[[nodiscard]] Result<std::uint32_t> insert_process(const InsertProcessRequest& request);

}  // namespace tessaro::handler
