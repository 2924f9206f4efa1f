// The process record that /get_process and /get_processes answer, read by one shared query.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

// One row of Vorgang. The classification, control and supply type numbers travel as column texts.
struct GetProcessResponse {
    std::optional<std::uint32_t> process_number;
    std::optional<std::string> date;
    std::optional<std::string> problem;
    std::optional<std::string> agreement;
    std::optional<std::string> customer_appointment;
    std::optional<std::uint32_t> customer_number;
    std::optional<std::string> classification_id;
    std::optional<std::string> internal_intermediary;
    std::optional<std::string> additional_text;
    std::optional<std::string> customer_appointment_to;
    std::optional<std::string> vo_control_number;
    std::optional<std::string> supply_type_number;
    std::optional<std::uint32_t> employee_number;
    std::optional<std::uint32_t> branch_nr;
};
TESSARO_RECORD(GetProcessResponse, (process_number, date, problem, agreement, customer_appointment, customer_number,
                                    classification_id, internal_intermediary, additional_text, customer_appointment_to,
                                    vo_control_number, supply_type_number, employee_number, branch_nr))

// The fourteen columns of Vorgang v, with the conditions joined by AND (no WHERE without any).
sql::Statement process_query(const std::vector<std::string>& conditions, std::vector<sql::Param> params = {});

}  // namespace tessaro::handler
