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
TESSARO_RECORD_DOC_AS(GetSequenceControlRequest, "SequenceControlRequest",
                      "With a number, at most that entry; without, every entry.",
                      (sequence_control_number, "Only this entry: `AblaufSteuer.AblaufSteuerNr`."))

// One sequence-control entry (AblaufSteuer).
struct SequenceControlObject {
    std::uint32_t sequence_control_number;
    std::optional<std::string> description;
    std::optional<std::uint32_t> parent_number;
    std::optional<std::uint32_t> process_control_number;
    std::optional<std::uint32_t> process_control_number2;
    std::optional<bool> shop_sales;
};
TESSARO_RECORD_DOC(
    SequenceControlObject,
    "One sequence-control entry (`AblaufSteuer`: a node of the tree that guides the handling of a case); the tree "
    "comes flat, the client builds it from `parent_number`.",
    (sequence_control_number, "Number of the entry: `AblaufSteuer.AblaufSteuerNr` (0 when NULL)."),
    (description, "Description: `AblaufSteuer.Beschreibung`."),
    (parent_number, "The parent entry: `AblaufSteuer.ParentNummer`; null at the top."),
    (process_control_number, "Process-control number given directly: `AblaufSteuer.VOSteuerNr`."),
    (process_control_number2,
     "Process control (`ProzessSteuer`) whose positions give the process-control number "
     "per payer group: `AblaufSteuer.ProzessSteuerNr`."),
    (shop_sales, "Shop-sales entry: true when `AblaufSteuer.Ladenverkauf` is 1, false for 0, null for NULL."))

// POST /get_sequence_control: the entries that are not shop sales, flat, ordered by parent number
// (entries without a parent first) and, under one parent, by their own number.
[[nodiscard]] Result<std::vector<SequenceControlObject>> get_sequence_control(const GetSequenceControlRequest& request);

}  // namespace tessaro::handler
