#pragma once
#include <cstdint>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// A new supply case: a customer supplied with an aid on behalf of a payer for a period.
struct InsertFallRequest {
    std::uint32_t customer_number;
    std::uint32_t reha_nr;
    std::uint32_t kt_nr;
    std::string start;
    std::string end;
    std::uint32_t kt_type;
};
TESSARO_RECORD(InsertFallRequest, (customer_number, reha_nr, kt_nr, start, end, kt_type))

// POST /insert_fall: numbers the case with the next case number under the lock of Fallversorgung
// (1 in an empty table) and answers that number.
[[nodiscard]] Result<std::uint32_t> insert_fall(const InsertFallRequest& request);

}  // namespace tessaro::handler
