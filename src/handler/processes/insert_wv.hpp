#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct InsertWvRequest {
    std::string sector;
    std::uint32_t fall_nr;
    std::uint32_t employee_number;
    std::optional<std::uint32_t> to_employee_number;
    std::string order_start_date;
    std::uint32_t timespan;
    std::string date;
    std::string desc;
    std::optional<std::uint32_t> to_wv_group_number;
};
TESSARO_RECORD(InsertWvRequest, (sector, fall_nr, employee_number, to_employee_number, order_start_date, timespan, date,
                                 desc, to_wv_group_number))

// POST /insert_wv: a follow-up for one employee, or, with a group, one for each member of the
// group tied together by a supplementary number drawn under an exclusive lock of WVZusatz (the
// first number is 2). The group's number and all its follow-ups are written in one transaction.
[[nodiscard]] Result<bool> insert_wv(const InsertWvRequest& request);

}  // namespace tessaro::handler
