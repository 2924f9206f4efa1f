#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// With a number, at most that entry; without, every entry.
struct GetSequenceControlRequest {
    std::optional<std::uint32_t> sequence_control_number;
};
TESSARO_RECORD_AS(GetSequenceControlRequest, "SequenceControlRequest", (sequence_control_number))

// One sequence-control entry (AblaufSteuer).
struct SequenceControlObject {
    std::uint32_t sequence_control_number;
    std::optional<std::string> description;
    std::optional<std::uint32_t> parent_number;
    std::optional<std::uint32_t> process_control_number;
    std::optional<std::uint32_t> process_control_number2;
    std::optional<bool> shop_sales;
};
TESSARO_RECORD(SequenceControlObject, (sequence_control_number, description, parent_number, process_control_number,
                                       process_control_number2, shop_sales))

// POST /get_sequence_control: the entries that are not shop sales, flat, ordered by parent number
// (entries without a parent first) and, under one parent, by their own number.
[[nodiscard]] Result<std::vector<SequenceControlObject>> get_sequence_control(const GetSequenceControlRequest& request);

}  // namespace tessaro::handler
