#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdateProcessRequest {
    std::uint32_t process_nr;
    std::uint32_t logged_in_employee_nr;
    std::optional<std::uint32_t> classification;
    std::optional<std::uint32_t> employee_nr;
    std::optional<std::string> problem;
    std::optional<std::string> agreement;
    std::optional<std::string> date;
    std::optional<std::uint32_t> internal_intermediary;
    std::optional<std::string> customer_appointment;
    std::optional<std::string> customer_appointment_to;
    std::optional<std::uint32_t> vo_control_number;
    std::optional<std::uint32_t> supply_type_number;
    std::optional<std::string> external_reference;
    std::optional<std::uint32_t> branch_nr;
};
TESSARO_RECORD(UpdateProcessRequest,
               (process_nr, logged_in_employee_nr, classification, employee_nr, problem, agreement, date,
                internal_intermediary, customer_appointment, customer_appointment_to, vo_control_number,
                supply_type_number, external_reference, branch_nr))

// POST /update_process: changes the members sent, stamps time and employee of the change, and
// writes a protocol row when a classification is sent; all in one transaction, the protocol
// number drawn under the service's lock of the protocol.
[[nodiscard]] Result<bool> update_process(const UpdateProcessRequest& request);

}  // namespace tessaro::handler
