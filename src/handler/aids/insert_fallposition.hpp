#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// The article positions of a sales order taken over into a supply case.
struct InsertFallpositionRequest {
    std::uint32_t fall_v_nr;
    std::uint32_t receipt_number;
    std::uint32_t customer_number;
    std::uint32_t reha_nr;
    std::uint32_t kt_nr;
    std::uint32_t employee_number;
    std::optional<std::uint32_t> int_article_nr;  // accepted, not used
    std::optional<float> price;                   // accepted, not used
    std::uint32_t fall_v_type_nr;                 // case type of the first new position; later ones get 4
    std::string date;
    std::uint32_t kt_type;
    std::uint32_t branch_number;
};
TESSARO_RECORD(InsertFallpositionRequest, (fall_v_nr, receipt_number, customer_number, reha_nr, kt_nr, employee_number,
                                           int_article_nr, price, fall_v_type_nr, date, kt_type, branch_number))

// POST /insert_fallposition: one case position per article position of the order (in position
// order), numbered on from the case's highest position, all in one transaction under the lock of
// FallVersorgungsPosition. An order without article positions writes nothing. Answers null.
[[nodiscard]] Result<std::nullptr_t> insert_fallposition(const InsertFallpositionRequest& request);

}  // namespace tessaro::handler
